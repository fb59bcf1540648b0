; A minimal game installer that brings the Glintwatch services along.
;
; It installs the game into $INSTDIR, runs gwsvc.exe silently with the
; game folder for the client files, records gwsvc.exe's exit code and what it
; means, and registers an uninstaller that removes the services again through
; the command gwsvc.exe registered for silent removal (QuietUninstallString).
;
; Build from the repository's root (-NOCD: the relative paths below are the
; caller's, not this folder's):
;   makensis -NOCD -DGWSVC_EXE=build/win32/gwsvc.exe -DOUTFILE=build/quillbarrow-game.exe examples/nsis/game-installer.nsi
; Run silently:
;   quillbarrow-game.exe /S [/D=C:\Games\Quillbarrow]
; Remove silently, returning once the removal is done:
;   "<game folder>\uninstall.exe" /S _?=<game folder>
; (without _?= the uninstaller starts a copy of itself and returns at once;
; with it, uninstall.exe and its folder are left to the caller, or go at the
; next restart).

Unicode true
RequestExecutionLevel admin

!ifndef GWSVC_EXE
  !error "Give the path of gwsvc.exe: makensis -NOCD -DGWSVC_EXE=build/win32/gwsvc.exe ..."
!endif
!if ! /FileExists "${GWSVC_EXE}"
  !error "${GWSVC_EXE} not found. A relative path is taken from the folder makensis works in: run it with -NOCD from the folder the path starts in."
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
; Where a failed install leaves that record instead: the game folder is gone.
!define GW_FAILURE_RECORD "$TEMP\quillbarrow-glintwatch-setup.txt"
; gwsvc.exe's setup log, which says why (a 32-bit program's system directory;
; LogFiles is never redirected).
!define GW_LOG "$SYSDIR\LogFiles\Glintwatch\gwsvc.log"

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

; gwsvc.exe's copy in its own folder, unless the suite's entry names it: a
; failed install leaves no copy that nothing would remove, and never takes
; away the un-installer of a suite that is installed.
Function RemoveUnregisteredGlintwatchCopy
  SetRegView 32
  ReadRegStr $0 HKLM "${GW_KEY}" "UninstallString"
  SetRegView lastused
  StrLen $1 "${GW_DIR}\gwsvc.exe"
  StrCpy $2 $0 $1 1  ; the entry's program, after its opening quote
  StrCmp $2 "${GW_DIR}\gwsvc.exe" keep
    Delete "${GW_DIR}\gwsvc.exe"
    RMDir "${GW_DIR}"
keep:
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

  DetailPrint "gwsvc.exe: exit code $1: $2"
  StrCmp $1 "0" installed
    ; Nothing of this install stays: the record goes to the temporary folder.
    FileOpen $0 "${GW_FAILURE_RECORD}" w
    FileWrite $0 "exit code $1: $2$\r$\nsetup log: ${GW_LOG}$\r$\n"
    FileClose $0
    ; The game's own files; a gw folder that was there before is not ours.
    Delete "$INSTDIR\${GAME}.txt"
    RMDir "$INSTDIR"
    Call RemoveUnregisteredGlintwatchCopy
    MessageBox MB_OK|MB_ICONSTOP "$2$\r$\nThe game cannot be played without the Glintwatch services.$\r$\nSetup log: ${GW_LOG}" /SD IDOK
    SetErrorLevel 3
    Abort "$2"
installed:
  FileOpen $0 "${GW_RECORD}" w
  FileWrite $0 "exit code $1: $2$\r$\n"
  FileClose $0

  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "${GAME_KEY}" "DisplayName" "${GAME}"
  WriteRegStr HKLM "${GAME_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  ; _?= keeps the uninstaller from starting a copy of itself and returning at
  ; once: whoever runs the quiet string can wait for the removal.
  WriteRegStr HKLM "${GAME_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S _?=$INSTDIR'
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
  Delete "$INSTDIR\uninstall.exe"
  RMDir /r "$INSTDIR\gw"
  Delete "$INSTDIR\${GAME}.txt"
  Delete "${GW_RECORD}"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${GAME_KEY}"
  ; Run in place (_?=), the uninstaller cannot delete itself: it and its
  ; folder go at the next restart unless the caller removes them first.
  IfFileExists "$INSTDIR\uninstall.exe" 0 +3
    Delete /REBOOTOK "$INSTDIR\uninstall.exe"
    RMDir /REBOOTOK "$INSTDIR"
SectionEnd
