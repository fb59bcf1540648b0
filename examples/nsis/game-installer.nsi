; A minimal game installer that brings the Glintwatch services along.
;
; It installs the game into $INSTDIR, runs gwsvc.exe silently with the
; game folder for the client files, records gwsvc.exe's exit code and what it
; means, and registers an uninstaller that removes the services again through
; the command gwsvc.exe registered for silent removal (QuietUninstallString).
;
; Build (the path of gwsvc.exe is given on the command line):
;   makensis -DGWSVC_EXE=/path/to/gwsvc.exe -DOUTFILE=/path/to/setup.exe game-installer.nsi
; Run silently:
;   setup.exe /S [/D=C:\Games\Quillbarrow]

Unicode true
RequestExecutionLevel admin

!ifndef GWSVC_EXE
  !error "Give the path of gwsvc.exe: makensis -DGWSVC_EXE=/path/to/gwsvc.exe ..."
!endif
!ifndef OUTFILE
  !define OUTFILE "quillbarrow-game.exe"
!endif

!define GAME "Quillbarrow"
!define GAME_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\QuillbarrowGame"
!define GW_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\GlintwatchSvc"
; The un-installer of the services lives outside the game folder, in a folder
; only administrators can write to: removing the game folder first must not
; take the only copy of it along.
!define GW_DIR "$COMMONFILES\Glintwatch"
; What the game keeps of the services' setup: gwsvc.exe's exit code and its meaning.
!define GW_RECORD "$INSTDIR\glintwatch-setup.txt"

Name "${GAME}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES\${GAME}"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; gwsvc.exe's exit code (on the stack) -> its meaning (on the stack).
Function GlintwatchResultText
  Exch $0
  StrCmp $0 "0" 0 +3
    StrCpy $0 "Glintwatch services installed."
    Goto done
  StrCmp $0 "1" 0 +3
    StrCpy $0 "The Glintwatch licence agreement was declined."
    Goto done
  StrCmp $0 "2" 0 +3
    StrCpy $0 "gwsvc.exe did not accept its command line."
    Goto done
  StrCmp $0 "3" 0 +3
    StrCpy $0 "System error: the service control manager cannot be opened."
    Goto done
  StrCmp $0 "4" 0 +3
    StrCpy $0 "System error: the Glintwatch service cannot be opened after installing."
    Goto done
  StrCmp $0 "5" 0 +3
    StrCpy $0 "System error: the Glintwatch service cannot be created."
    Goto done
  StrCmp $0 "6" 0 +3
    StrCpy $0 "System error: no administrator rights, or the game's gwclgame.cfg cannot be written."
    Goto done
  StrCmp $0 "7" 0 +3
    StrCpy $0 "The Glintwatch setup stopped before its end; its setup log says why."
    Goto done
  StrCmp $0 "8" 0 +3
    StrCpy $0 "The Glintwatch setup ended on an unexpected failure; the last line of its setup log names it."
    Goto done
  StrCmp $0 "9" 0 +3
    StrCpy $0 "Another Glintwatch setup was running for too long; nothing was changed. Try again later."
    Goto done
  StrCpy $0 "gwsvc.exe ended with the unexpected exit code $0."
done:
  Exch $0
FunctionEnd

Section "Game"
  SetOutPath "$INSTDIR"
  ; The game itself (a stand-in file here).
  FileOpen $0 "$INSTDIR\${GAME}.txt" w
  FileWrite $0 "The game's files go here.$\r$\n"
  FileClose $0

  ; gwsvc.exe runs from the folder that keeps it as the un-installer.
  CreateDirectory "${GW_DIR}"
  SetOutPath "${GW_DIR}"
  File "/oname=gwsvc.exe" "${GWSVC_EXE}"
  SetOutPath "$INSTDIR"

  DetailPrint "Installing the Glintwatch services..."
  ClearErrors
  ExecWait '"${GW_DIR}\gwsvc.exe" -i --no-display --i-accept-the-gw-eula --install-dlls "$INSTDIR" --uninstaller-path "${GW_DIR}"' $1
  IfErrors 0 +2
    StrCpy $1 "not started"
  Push $1
  Call GlintwatchResultText
  Pop $2

  FileOpen $0 "${GW_RECORD}" w
  FileWrite $0 "exit code $1: $2$\r$\n"
  FileClose $0
  DetailPrint "gwsvc.exe: exit code $1: $2"

  StrCmp $1 "0" installed
    MessageBox MB_OK|MB_ICONSTOP "$2$\r$\nThe game cannot be played without the Glintwatch services." /SD IDOK
    SetErrorLevel 3
    Abort "$2"
installed:

  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "${GAME_KEY}" "DisplayName" "${GAME}"
  WriteRegStr HKLM "${GAME_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${GAME_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegStr HKLM "${GAME_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegDWORD HKLM "${GAME_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${GAME_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  ; gwsvc.exe is a 32-bit program: its entry is in the 32-bit view.
  SetRegView 32
  ReadRegStr $0 HKLM "${GW_KEY}" "QuietUninstallString"
  StrCmp $0 "" services_gone
    DetailPrint "Removing the Glintwatch services: $0"
    ExecWait $0 $1
    DetailPrint "gwsvc.exe -u: exit code $1"
services_gone:
  ; The un-installer has ended and can go now rather than at the next restart.
  Delete "${GW_DIR}\gwsvc.exe"
  RMDir "${GW_DIR}"

  SetRegView lastused
  ; The client files gwsvc.exe put into the game folder, then the game.
  RMDir /r "$INSTDIR\gw"
  Delete "$INSTDIR\${GAME}.txt"
  Delete "${GW_RECORD}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${GAME_KEY}"
SectionEnd
