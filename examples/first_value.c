/* Opens a printer by serial and prints the media name of bank 1, print mode 1. */
#include <stdio.h>

#include "ORL_MDL.h"

int main(void) {
    char name[256];
    int size = sizeof name; /* the capacity; the length needed comes back when too small */
    /* Finds the server by discovery: waits up to 15 s when none answers. */
    int handle = ORL_Open("VX2400117", kOpenTypeSerial);
    if (handle <= 0) {
        fprintf(stderr, "ORL_Open: %d\n", handle);
        return 1;
    }
    int rc = ORL_GetMPSData(handle, 1, 1, 204 /* MediaName */, &size, name, "en");
    if (rc == kPrnNoError)
        printf("bank 1: %s\n", name);
    else
        fprintf(stderr, "ORL_GetMPSData: %d\n", rc);
    ORL_Close(handle);
    return rc == kPrnNoError ? 0 : 1;
}
