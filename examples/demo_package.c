/*
 * The demo's package part: a media package file opened with ORL_OpenFile is
 * read like a printer.  Plain C99 on the public header only.
 */
#include "demo_package.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "ORL_MDL.h"

#define PACKAGE_MAX_BANKS 64

/* The text of one media-list item, or of one bank value when bank >= 0, in
 * a buffer of the size the library asks for; NULL when there is none.  The
 * caller frees the text. */
static char* PackageText(int handle, int bank, int id, const char* lang, int* result) {
    int size = 0;
    char* buf;
    int rc = bank < 0 ? ORL_GetMPSList(handle, id, &size, NULL, lang)
                      : ORL_GetMPSData(handle, bank, 0, id, &size, NULL, lang);
    if (rc != kPrnErrorBufferTooSmall) { /* the size query answers -8 with the size needed */
        *result = rc;
        return NULL;
    }
    buf = (char*)malloc((size_t)size);
    if (buf == NULL) {
        *result = kPrnErrorNoMemory;
        return NULL;
    }
    rc = bank < 0 ? ORL_GetMPSList(handle, id, &size, buf, lang)
                  : ORL_GetMPSData(handle, bank, 0, id, &size, buf, lang);
    *result = rc;
    if (rc != kPrnNoError) {
        free(buf);
        return NULL;
    }
    return buf;
}

/* The whole media list document; NULL when it cannot be read. */
static char* PackageListXml(int handle, int* result) {
    int size = 0;
    char* buf;
    int rc = ORL_GetMPSListXML(handle, &size, NULL);
    if (rc != kPrnErrorBufferTooSmall) {
        *result = rc;
        return NULL;
    }
    buf = (char*)malloc((size_t)size);
    if (buf == NULL) {
        *result = kPrnErrorNoMemory;
        return NULL;
    }
    rc = ORL_GetMPSListXML(handle, &size, buf);
    *result = rc;
    if (rc != kPrnNoError) {
        free(buf);
        return NULL;
    }
    return buf;
}

/* The bank numbers of the media list, read from its <bankNo> elements. */
static int PackageBanks(const char* xml, int* banks, int max) {
    const char* p = xml;
    int count = 0;
    while (count < max && (p = strstr(p, "<bankNo>")) != NULL) {
        p += strlen("<bankNo>");
        banks[count++] = atoi(p);
    }
    return count;
}

/* Prints text left-aligned in a column of width characters (UTF-8
 * continuation bytes take no room). */
static void PackageCell(const char* text, int width) {
    const char* p;
    for (p = text; *p; ++p)
        if (((unsigned char)*p & 0xC0) != 0x80) --width;
    fputs(text, stdout);
    while (width-- > 0) putchar(' ');
}

int DemoPackage(const char* path, const char* lang) {
    static const struct { int id; const char* label; } items[] = {
        {4, "Series"}, {5, "Name"}, {6, "Ink"}, {3, "Entries"}, {7, "Current bank"}};
    int banks[PACKAGE_MAX_BANKS];
    int handle, rc, bankCount, b;
    size_t i;
    char* xml;

    if (lang == NULL) lang = "en";
    handle = ORL_OpenFile(path);
    if (handle <= 0) {
        fprintf(stderr, "cannot open package '%s': error %d\n", path ? path : "(null)", handle);
        return 1;
    }
    xml = PackageListXml(handle, &rc);
    if (xml == NULL) {
        fprintf(stderr, "cannot read the media list of package '%s': error %d\n", path, rc);
        ORL_Close(handle);
        return 1;
    }
    bankCount = PackageBanks(xml, banks, PACKAGE_MAX_BANKS);
    free(xml);

    printf("Package '%s': handle %d\n\n", path, handle);
    printf("Media list\n");
    for (i = 0; i < sizeof items / sizeof items[0]; ++i) {
        char* value = PackageText(handle, -1, items[i].id, lang, &rc);
        printf("  %-13s %s\n", items[i].label, value ? value : "(not available)");
        free(value);
    }
    printf("\nBanks (language \"%s\")\n", lang);
    for (b = 0; b < bankCount; ++b) {
        char* name = PackageText(handle, banks[b], 204, lang, &rc); /* MediaName */
        char* pmis = PackageText(handle, banks[b], 206, lang, &rc); /* allPmi */
        printf("  bank %-3d ", banks[b]);
        PackageCell(name ? name : "-", 30);
        printf(" PMIs %s\n", pmis ? pmis : "-");
        free(name);
        free(pmis);
    }
    putchar('\n');

    ORL_Close(handle);
    return 0;
}
