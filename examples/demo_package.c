/*
 * The demo's package part: a media package file opened with ORL_OpenFile is
 * read like a printer.  Plain C99 on the public header only.
 */
#include "demo_package.h"

#include <stdio.h>

#include "ORL_MDL.h"
#include "demo_errors.h"
#include "demo_media.h"

int DemoPackage(const char* path, const char* lang) {
    int banks[MAX_BANKS];
    int handle, rc, bankCount;

    if (lang == NULL) lang = "en";
    handle = ORL_OpenFile(path);
    if (handle <= 0) {
        char what[300];
        snprintf(what, sizeof what, "cannot open package '%s'", path ? path : "(null)");
        PrintOpenError(what, handle);
        return 1;
    }
    printf("Package '%s': handle %d\n\n", path, handle);
    PrintMediaList(handle, lang);
    bankCount = ReadBanks(handle, banks, MAX_BANKS, &rc);
    if (bankCount < 0) {
        fprintf(stderr, "cannot read the media list of package '%s': error %d\n", path, rc);
        ORL_Close(handle);
        return 1;
    }
    PrintBanks(handle, banks, bankCount, lang);
    ORL_Close(handle);
    return 0;
}
