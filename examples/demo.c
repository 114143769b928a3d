/*
 * demo: opens a printer through libORL_MDL64 and prints its media list, the
 * media of every bank in one language, and the mechanical settings of the
 * first bank; on request also writes its ICC profiles, waits for a
 * media-change notification and opens a media package file.
 *
 *   demo [--lang LANG] [--icc FOLDER] [--notify SECONDS] [--package FILE]
 *        [KEY [OPEN_TYPE]]
 *
 * KEY is the printer's IP address, queue name or serial as OPEN_TYPE says
 * (0 IP address, 1 queue name, 2 serial); the default is the serial
 * VX2400117 with open type 2.  LANG is a language code such as "en", "de" or
 * "ja" (default "en"); "" asks for the plain values.  --icc writes every ICC
 * profile of the printer below FOLDER and lists the files; --notify waits up
 * to SECONDS for one notification and prints it; --package opens FILE with
 * ORL_OpenFile after the printer is closed and prints its media list.  The
 * exit status is 0 when every step asked for succeeded, 1 when one failed, 2
 * for a wrong argument.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "ORL_MDL.h"
#include "demo_errors.h"
#include "demo_icc.h"
#include "demo_media.h"
#include "demo_notify.h"
#include "demo_package.h"

int main(int argc, char** argv) {
    const char* lang = "en";
    const char* key = "VX2400117";
    const char* package = NULL;
    const char* iccFolder = NULL;
    int notifySeconds = 0;
    int openType = kOpenTypeSerial;
    int positional = 0;
    int i, handle, rc, bankCount, status;
    int banks[MAX_BANKS];

    for (i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--lang") == 0 && i + 1 < argc) {
            lang = argv[++i];
        } else if (strcmp(argv[i], "--icc") == 0 && i + 1 < argc) {
            iccFolder = argv[++i];
        } else if (strcmp(argv[i], "--notify") == 0 && i + 1 < argc) {
            notifySeconds = atoi(argv[++i]);
        } else if (strcmp(argv[i], "--package") == 0 && i + 1 < argc) {
            package = argv[++i];
        } else if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
            printf(
                "usage: %s [--lang LANG] [--icc FOLDER] [--notify SECONDS] [--package FILE] [KEY [OPEN_TYPE]]\n"
                "  OPEN_TYPE: 0 IP address, 1 queue name, 2 serial (default: VX2400117, 2)\n"
                "  --icc FOLDER    also write every ICC profile of the printer into FOLDER\n"
                "  --notify SECONDS  also wait up to SECONDS for a media-change notification\n"
                "  --package FILE  also open the media package FILE and print its media list\n",
                argv[0]);
            return 0;
        } else if (positional == 0) {
            key = argv[i];
            ++positional;
        } else if (positional == 1) {
            openType = atoi(argv[i]);
            ++positional;
        } else {
            fprintf(stderr, "%s: unexpected argument '%s'\n", argv[0], argv[i]);
            return 2;
        }
    }

    handle = ORL_Open(key, openType);
    if (handle <= 0) {
        char what[300];
        snprintf(what, sizeof what, "cannot open printer '%s' (open type %d)", key, openType);
        PrintOpenError(what, handle);
        return 1;
    }
    printf("Printer '%s' (open type %d): handle %d\n\n", key, openType, handle);

    PrintMediaList(handle, lang);

    bankCount = ReadBanks(handle, banks, MAX_BANKS, &rc);
    if (bankCount < 0) {
        fprintf(stderr, "cannot read the media list: error %d\n", rc);
        ORL_Close(handle);
        return 1;
    }

    PrintBanks(handle, banks, bankCount, lang);
    if (bankCount > 0) PrintMechanical(handle, banks[0]);

    status = 0;
    if (iccFolder != NULL) {
        printf("\n");
        if (DemoWriteIccProfiles(handle, iccFolder) != kPrnNoError) status = 1;
    }
    if (notifySeconds > 0) {
        if (DemoNotify(handle, notifySeconds) != 0) status = 1;
    }
    ORL_Close(handle);

    if (package != NULL) {
        printf("\n");
        if (DemoPackage(package, lang) != 0) status = 1;
    }
    return status;
}
