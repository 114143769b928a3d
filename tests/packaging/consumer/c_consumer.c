/* A C99 client of the installed library: calls that need no server. */
#include <stdio.h>

#include "ORL_MDL.h"

static int failures = 0;

static void Expect(const char* what, int got, int want) {
    if (got != want) {
        fprintf(stderr, "%s: %d, expected %d\n", what, got, want);
        ++failures;
    }
}

static void Receiver(int handle, int type, const char* xml, void* context) {
    (void)handle;
    (void)type;
    (void)xml;
    (void)context;
}

int main(void) {
    char buf[8] = "x";
    int size = sizeof buf;

    /* Before any open no handle exists. */
    Expect("GetMPSListXML, unknown handle", ORL_GetMPSListXML(1, &size, buf), kPrnErrorHandleNotFound);
    Expect("  its *size", size, 0);
    Expect("  its buf[0]", buf[0], '\0');
    Expect("GetMPSList, size NULL", ORL_GetMPSList(1, 0, NULL, buf, NULL), kPrnErrorBadParam);
    Expect("WriteIccProfileToFile, path NULL", ORL_WriteIccProfileToFile(1, 1, 1, 0, NULL), kPrnErrorBadParam);
    Expect("AddReceiver, unknown handle", ORL_AddReceiver(1, Receiver, NULL), kPrnErrorHandleNotFound);
    Expect("Close, unknown handle", ORL_Close(1), kPrnNoError);
    Expect("ExportTRVFile", ORL_ExportTRVFile(1), kPrnErrorNotSupported);
    Expect("GetRawTrv is NULL", ORL_GetRawTrv(1) == NULL, 1);
    /* Argument checks that come before any discovery. */
    Expect("Open, id NULL", ORL_Open(NULL, kOpenTypeSerial), kPrnErrorBadParam);
    Expect("Open, bad open type", ORL_Open("VX2400117", 3), kPrnErrorBadParam);
    Expect("OpenFile, no such file", ORL_OpenFile("no such package.orlpkg"), kPrnErrorFileNotFound);
    return failures == 0 ? 0 : 1;
}
