/*
 * demo_errors: what a failed open means, in words, for the demo's messages.
 */
#ifndef ORL_DEMO_ERRORS_H
#define ORL_DEMO_ERRORS_H

/* Where the library looks for its media-settings server. */
#define DEMO_DISCOVERY_GROUP "226.127.5.23"
#define DEMO_DISCOVERY_PORT 30560

/* Prints "<what>: <the failure in words> (error <code>)" on stderr for a
 * result code of ORL_Open or ORL_OpenFile. */
void PrintOpenError(const char* what, int code);

#endif
