/* GlntWchK stand-in: a kernel driver that only loads and unloads. */
#include <ntddk.h>

static VOID NTAPI DriverUnload(PDRIVER_OBJECT driver)
{
    (void)driver;
    DbgPrint("GlntWchK: unloaded\n");
}

NTSTATUS NTAPI DriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING registryPath)
{
    (void)registryPath;
    driver->DriverUnload = DriverUnload;
    DbgPrint("GlntWchK: loaded\n");
    return STATUS_SUCCESS;
}
