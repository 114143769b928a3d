/*
 * The demo's failure messages: a failed open said in words before its code.
 * Plain C99 on the public header only.
 */
#include "demo_errors.h"

#include <stdio.h>

#include "ORL_MDL.h"

void PrintOpenError(const char* what, int code) {
    switch (code) {
        case kPrnErrorServerNotFound:
            fprintf(stderr,
                    "%s: no media-settings server answered discovery on group %s port %d within 15 s, or the "
                    "server does not list this printer (error %d)\n",
                    what, DEMO_DISCOVERY_GROUP, DEMO_DISCOVERY_PORT, code);
            break;
        case kPrnErrorBadParam:
            fprintf(stderr, "%s: bad parameter (error %d)\n", what, code);
            break;
        case kPrnErrorFileNotFound:
            fprintf(stderr, "%s: no such file (error %d)\n", what, code);
            break;
        case kPrnErrorMediaList:
            fprintf(stderr, "%s: the server did not take the package (error %d)\n", what, code);
            break;
        default:
            fprintf(stderr, "%s: error %d\n", what, code);
            break;
    }
}
