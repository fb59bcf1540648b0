/* Adds a DER-encoded certificate to the local machine's trusted root store,
 * so that test signatures chain to a trusted root inside a test system.
 *   trustroot <cert.der> */
#include <windows.h>
#include <wincrypt.h>
#include <stdio.h>
#include <stdlib.h>

/* Reads the whole DER file into memory and adds it to the local machine's Root system store,
   replacing a matching certificate already there. It exits 1 on bad usage, 2 when the file cannot
   be opened or read, and 3 when the store cannot be opened or the add fails; it exits 0 after
   printing "added". */
int main(int argc, char **argv)
{
    FILE *f;
    BYTE *der;
    long size;
    HCERTSTORE store;
    BOOL ok;

    if (argc != 2) {
        fputs("usage: trustroot <cert.der>\n", stderr);
        return 1;
    }
    f = fopen(argv[1], "rb");
    if (!f) {
        fprintf(stderr, "cannot open %s\n", argv[1]);
        return 2;
    }
    fseek(f, 0, SEEK_END);
    size = ftell(f);
    fseek(f, 0, SEEK_SET);
    /* An empty file, or one whose size ftell cannot give (0 or -1), leaves der NULL and is
       reported as unreadable instead of being passed to the store. */
    der = size > 0 ? malloc((size_t)size) : NULL;
    if (!der || fread(der, 1, (size_t)size, f) != (size_t)size) {
        fprintf(stderr, "cannot read %s\n", argv[1]);
        fclose(f);
        return 2;
    }
    fclose(f);

    store = CertOpenStore(CERT_STORE_PROV_SYSTEM_A, 0, 0,
                          CERT_SYSTEM_STORE_LOCAL_MACHINE, "Root");
    if (!store) {
        fprintf(stderr, "CertOpenStore failed: 0x%08lx\n", GetLastError());
        return 3;
    }
    ok = CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, der, (DWORD)size,
                                          CERT_STORE_ADD_REPLACE_EXISTING, NULL);
    if (!ok)
        fprintf(stderr, "CertAddEncodedCertificateToStore failed: 0x%08lx\n", GetLastError());
    CertCloseStore(store, 0);
    free(der);
    if (ok)
        puts("added");
    return ok ? 0 : 3;
}
