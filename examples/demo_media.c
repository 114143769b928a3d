/*
 * demo_media: what the demo prints of a printer's (or a package's) media:
 * the media list, a table of the banks and a bank's mechanical settings.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "ORL_MDL.h"
#include "demo_media.h"

/* The text of a text call, in a buffer of the size the library asks for;
 * NULL (and *result set) on failure.  The caller frees the text. */
typedef int (*TextCall)(int handle, const void* args, int* size, char* buf);

/* Arguments for one list read, packed so that GetText can carry them as a const void pointer.
   CallList casts back to this type, so the wrapper and the struct must be passed as a pair; the
   compiler cannot check it. */
struct ListArgs {
    int id;
    const char* lang;
};
struct DataArgs {
    int bank;
    int pmi;
    int id;
    const char* lang;
};

static int CallList(int handle, const void* a, int* size, char* buf) {
    const struct ListArgs* args = (const struct ListArgs*)a;
    return ORL_GetMPSList(handle, args->id, size, buf, args->lang);
}

/* The XML list takes neither an id nor a language, so ReadBanks passes NULL for the arguments. */
static int CallListXml(int handle, const void* a, int* size, char* buf) {
    (void)a;
    return ORL_GetMPSListXML(handle, size, buf);
}

static int CallData(int handle, const void* a, int* size, char* buf) {
    const struct DataArgs* args = (const struct DataArgs*)a;
    return ORL_GetMPSData(handle, args->bank, args->pmi, args->id, size, buf, args->lang);
}

static char* GetText(TextCall call, int handle, const void* args, int* result) {
    int size = 0;
    char* buf;
    int rc = call(handle, args, &size, NULL); /* size query: -8 and the size needed */
    /* Any other code ends the read here, success included, so callers must test the returned
       pointer and not *result alone. */
    if (rc != kPrnErrorBufferTooSmall) {
        *result = rc;
        return NULL;
    }
    buf = (char*)malloc((size_t)size);
    if (buf == NULL) {
        *result = kPrnErrorNoMemory;
        return NULL;
    }
    /* size still holds what the first call stored, which is also the allocated length. If this
       second call fails for any reason the buffer is freed and there is no retry, so the caller
       owns memory only when the result is not NULL. */
    rc = call(handle, args, &size, buf);
    *result = rc;
    if (rc != kPrnNoError) {
        free(buf);
        return NULL;
    }
    return buf;
}

static char* ListValue(int handle, int id, const char* lang, int* result) {
    struct ListArgs args;
    args.id = id;
    args.lang = lang;
    return GetText(CallList, handle, &args, result);
}

static char* DataValue(int handle, int bank, int pmi, int id, const char* lang, int* result) {
    struct DataArgs args;
    args.bank = bank;
    args.pmi = pmi;
    args.id = id;
    args.lang = lang;
    return GetText(CallData, handle, &args, result);
}

/* Terminal columns of one code point: 2 for the wide East Asian ranges. */
static int CodePointWidth(unsigned long cp) {
    /* For example U+65E5 lies between 0x2E80 and 0xA4CF and takes 2 columns, while "A" matches no
       range and takes 1. */
    if ((cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) || (cp >= 0xAC00 && cp <= 0xD7A3) ||
        (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
        (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x20000 && cp <= 0x3FFFD))
        return 2;
    return 1;
}

/* Width of UTF-8 text in terminal columns. */
static int TextWidth(const char* text) {
    const unsigned char* p = (const unsigned char*)text;
    int width = 0;
    while (*p) {
        /* The lead byte gives the number of continuation bytes and its own payload bits. E6 97 A5
           starts as 6 with two to follow, then becomes 0x197 and finally 0x65E5. */
        unsigned long cp = *p;
        int extra = 0;
        if (cp >= 0xF0) {
            cp &= 0x07;
            extra = 3;
        } else if (cp >= 0xE0) {
            cp &= 0x0F;
            extra = 2;
        } else if (cp >= 0xC0) {
            cp &= 0x1F;
            extra = 1;
        }
        /* The loop below checks each byte for the 10xxxxxx pattern before taking it. The
           terminating zero fails that check, so a sequence cut short cannot carry p past the end
           of the text. */
        ++p;
        while (extra-- > 0 && (*p & 0xC0) == 0x80) cp = (cp << 6) | (*p++ & 0x3F);
        width += CodePointWidth(cp);
    }
    return width;
}

/* Prints text left-aligned in a column of width characters. */
static void PrintCell(const char* text, int width) {
    /* Padding counts columns, not bytes: two wide characters of three bytes each fill 4 columns,
       so a 12-column cell gets 8 spaces. Text wider than the cell makes pad negative and is
       printed whole. */
    int pad = width - TextWidth(text);
    fputs(text, stdout);
    while (pad-- > 0) putchar(' ');
}

static void PrintRule(const int* widths, int columns) {
    int c, i;
    for (c = 0; c < columns; ++c) {
        /* These separators are as long as those in PrintRow, which puts each plus sign under a
           vertical bar. */
        fputs(c == 0 ? "  " : "-+-", stdout);
        for (i = 0; i < widths[c]; ++i) putchar('-');
    }
    putchar('\n');
}

static void PrintRow(const char* const* cells, const int* widths, int columns) {
    int c;
    for (c = 0; c < columns; ++c) {
        fputs(c == 0 ? "  " : " | ", stdout);
        /* The last column is left unpadded so that rows do not end in spaces. */
        if (c + 1 < columns)
            PrintCell(cells[c], widths[c]);
        else
            fputs(cells[c], stdout);
    }
    putchar('\n');
}

/* The bank numbers of the media list, read from its <bankNo> elements. */
static int ListBanks(const char* xml, int* banks, int max) {
    const char* p = xml;
    int count = 0;
    while (count < max && (p = strstr(p, "<bankNo>")) != NULL) {
        /* Stepping past the tag keeps the next search from finding it again. atoi stops at the
           following "<", so "<bankNo>12</bankNo>" yields 12. Entries beyond max are dropped
           without notice. */
        p += strlen("<bankNo>");
        banks[count++] = atoi(p);
    }
    return count;
}

/* The first print mode of a comma-separated PMI list (1 when there is none). */
static int FirstPmi(const char* allPmi) {
    /* atoi stops at the comma, so "3,5,7" gives 3. NULL, empty or non-numeric text and values
       below 1 all fall back to 1. */
    int pmi = allPmi ? atoi(allPmi) : 0;
    return pmi > 0 ? pmi : 1;
}

static char* CopyText(const char* text) {
    char* copy = (char*)malloc(strlen(text) + 1);
    if (copy) strcpy(copy, text);
    return copy;
}

/* The result is borrowed, either the argument or a literal, and must not be freed. */
static const char* OrDash(const char* text) { return text ? text : "-"; }

void PrintMediaList(int handle, const char* lang) {
    static const struct {
        int id;
        const char* label;
    } items[] = {{4, "Series"}, {5, "Name"}, {6, "Ink"}, {3, "Entries"}, {7, "Current bank"}};
    size_t i;
    printf("Media list\n");
    for (i = 0; i < sizeof items / sizeof items[0]; ++i) {
        int rc;
        /* A failed item prints a placeholder and the loop goes on; rc is not looked at. */
        char* value = ListValue(handle, items[i].id, lang, &rc);
        printf("  %-13s %s\n", items[i].label, value ? value : "(not available)");
        free(value);
    }
    putchar('\n');
}

#define BANK_COLUMNS 6

/* Works in two passes, because column widths depend on every row: the first reads and measures all
   cells, the second prints and frees them. bankCount must not exceed MAX_BANKS, the fixed number
   of rows in cells. */
void PrintBanks(int handle, const int* banks, int bankCount, const char* lang) {
    static const char* const headings[BANK_COLUMNS] = {"Bank",      "Media", "Manufacturer", "PMIs", "Mode (first PMI)",
                                                       "Resolution"};
    char* cells[MAX_BANKS][BANK_COLUMNS];
    int widths[BANK_COLUMNS];
    int b, c, rc;

    for (c = 0; c < BANK_COLUMNS; ++c) widths[c] = TextWidth(headings[c]);
    for (b = 0; b < bankCount; ++b) {
        char number[16];
        char* h;
        char* v;
        int pmi;
        snprintf(number, sizeof number, "%d", banks[b]);
        cells[b][0] = CopyText(number);
        cells[b][1] = DataValue(handle, banks[b], 0, 204, lang, &rc);  /* MediaName */
        cells[b][2] = DataValue(handle, banks[b], 0, 1001, lang, &rc); /* Manufacturer */
        cells[b][3] = DataValue(handle, banks[b], 0, 206, lang, &rc);  /* allPmi */
        /* The mode reads below need this number, so the PMI list has to be read first. */
        pmi = FirstPmi(cells[b][3]);
        cells[b][4] = DataValue(handle, banks[b], pmi, 1022, lang, &rc); /* ModeName */
        h = DataValue(handle, banks[b], pmi, 1015, lang, &rc);           /* Resolution H */
        v = DataValue(handle, banks[b], pmi, 1016, lang, &rc);           /* Resolution V */
        if (h && v) {
            size_t n = strlen(h);
            /* The two extra bytes are for the "x" and the terminator: "600" and "900" need 8 bytes
               for "600x900". The "x" overwrites the first copy's terminator and the second copy
               supplies a new one. */
            cells[b][5] = (char*)malloc(n + strlen(v) + 2);
            if (cells[b][5]) {
                strcpy(cells[b][5], h);
                cells[b][5][n] = 'x';
                strcpy(cells[b][5] + n + 1, v);
            }
        } else {
            cells[b][5] = NULL;
        }
        free(h);
        free(v);
        for (c = 0; c < BANK_COLUMNS; ++c) {
            /* Measures what will be printed, so a missing value counts as the one-column dash. */
            int w = TextWidth(OrDash(cells[b][c]));
            if (w > widths[c]) widths[c] = w;
        }
    }

    printf("Banks (language \"%s\")\n", lang);
    PrintRow(headings, widths, BANK_COLUMNS);
    PrintRule(widths, BANK_COLUMNS);
    for (b = 0; b < bankCount; ++b) {
        const char* row[BANK_COLUMNS];
        /* row only borrows the pointers, so the cells are freed after the row is printed, and
           through cells, since row may hold the literal dash. */
        for (c = 0; c < BANK_COLUMNS; ++c) row[c] = OrDash(cells[b][c]);
        PrintRow(row, widths, BANK_COLUMNS);
        for (c = 0; c < BANK_COLUMNS; ++c) free(cells[b][c]);
    }
    putchar('\n');
}

void PrintMechanical(int handle, int bank) {
    static const struct {
        int id;
        const char* label;
    } items[] = {{2001, "Platen gap"}, {2002, "Pre-heater"},       {2003, "Platen heater"},   {2004, "After-heater"},
                 {2005, "Dry time"},   {2006, "Dry feed"},         {2007, "Blower"},          {2008, "Paper suction"},
                 {2011, "Tension"},    {2012, "Media feed speed"}, {2019, "Pressure roller"}, {2020, "Remove skew"}};
    size_t i;
    printf("Mechanical settings of bank %d\n", bank);
    for (i = 0; i < sizeof items / sizeof items[0]; ++i) {
        int rc;
        char* value = DataValue(handle, bank, 0, items[i].id, "", &rc);
        /* A setting that cannot be read is left out, unlike in PrintMediaList, which prints a
           placeholder. */
        if (value) printf("  %-18s %s\n", items[i].label, value);
        free(value);
    }
}

int ReadBanks(int handle, int* banks, int max, int* result) {
    char* listXml = GetText(CallListXml, handle, NULL, result);
    int count;
    if (listXml == NULL) return -1;
    /* The numbers are copied out as ints, so the XML can be freed at once. A list without bank
       elements gives 0, which callers treat as success, distinct from -1. */
    count = ListBanks(listXml, banks, max);
    free(listXml);
    return count;
}
