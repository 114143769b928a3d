#ifndef ORL_DEMO_PACKAGE_H
#define ORL_DEMO_PACKAGE_H
/*
 * The demo's package part: opens a media package file through the library,
 * as a printer of its own, and prints its media list with one line per bank.
 */

/* Opens the package file at path with ORL_OpenFile and prints its media list
 * in language lang ("en" when NULL; "" asks for the plain values), then
 * closes it.  Returns 0 when the package was opened and its list read, 1
 * otherwise (the reason goes to stderr). */
int DemoPackage(const char* path, const char* lang);

#endif
