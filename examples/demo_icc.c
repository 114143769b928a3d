/*
 * demo_icc: writes all ICC profiles of a printer into a folder and lists the
 * files written, bank subfolder by bank subfolder.
 */
#define _POSIX_C_SOURCE 200809L

#include "demo_icc.h"

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "ORL_MDL.h"

/* True when text is a decimal number (a bank folder's name). */
static int IsNumber(const char* text) {
    if (*text == '-') ++text;
    if (*text == '\0') return 0;
    for (; *text; ++text)
        if (*text < '0' || *text > '9') return 0;
    return 1;
}

/* Bank folders in numeric order, everything else by bytes. */
static int CompareNames(const char* a, const char* b) {
    if (IsNumber(a) && IsNumber(b)) {
        long x = strtol(a, NULL, 10), y = strtol(b, NULL, 10);
        if (x != y) return x < y ? -1 : 1;
    }
    return strcmp(a, b);
}

/* The names in a folder (without "." and ".."), sorted; NULL when the folder
 * cannot be read.  The caller frees each name and the array. */
static char** SortedNames(const char* dir, size_t* count) {
    DIR* d = opendir(dir);
    struct dirent* e;
    char** names = NULL;
    size_t n = 0, room = 0;
    *count = 0;
    if (d == NULL) return NULL;
    while ((e = readdir(d)) != NULL) {
        char* copy;
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
        if (n == room) {
            size_t newRoom = room ? room * 2 : 16;
            char** grown = (char**)realloc(names, newRoom * sizeof *names);
            if (grown == NULL) break;
            names = grown;
            room = newRoom;
        }
        copy = (char*)malloc(strlen(e->d_name) + 1);
        if (copy == NULL) break;
        strcpy(copy, e->d_name);
        names[n++] = copy;
    }
    closedir(d);
    if (names == NULL) names = (char**)malloc(sizeof *names);
    if (names != NULL && n > 1) {
        /* Insertion sort: the folders hold a handful of entries. */
        size_t i, j;
        for (i = 1; i < n; ++i) {
            char* key = names[i];
            for (j = i; j > 0 && CompareNames(names[j - 1], key) > 0; --j) names[j] = names[j - 1];
            names[j] = key;
        }
    }
    *count = n;
    return names;
}

static void FreeNames(char** names, size_t count) {
    size_t i;
    for (i = 0; i < count; ++i) free(names[i]);
    free(names);
}

/* folder + "/" + name in a new buffer, or NULL. */
static char* JoinPath(const char* folder, const char* name) {
    size_t a = strlen(folder), b = strlen(name);
    char* path = (char*)malloc(a + b + 2);
    if (path == NULL) return NULL;
    memcpy(path, folder, a);
    path[a] = '/';
    memcpy(path + a + 1, name, b + 1);
    return path;
}

/* Lists the regular files of one bank folder; returns how many there were. */
static int ListBankFolder(const char* bankFolder, const char* bank) {
    size_t count, i;
    int files = 0;
    char** names = SortedNames(bankFolder, &count);
    if (names == NULL) return 0;
    for (i = 0; i < count; ++i) {
        struct stat st;
        char* path = JoinPath(bankFolder, names[i]);
        if (path != NULL && stat(path, &st) == 0 && S_ISREG(st.st_mode)) {
            printf("  %s/%-40s %8lld bytes\n", bank, names[i], (long long)st.st_size);
            ++files;
        }
        free(path);
    }
    if (count == 0) printf("  %s/ (no profiles)\n", bank);
    FreeNames(names, count);
    return files;
}

int DemoWriteIccProfiles(int handle, const char* folder) {
    size_t count, i;
    int files = 0;
    char** banks;
    int rc = ORL_WriteAllIccProfilesToFile(handle, folder);

    printf("ICC profiles into %s: result %d\n", folder, rc);
    banks = SortedNames(folder, &count);
    if (banks == NULL) {
        printf("  (no folder written)\n\n");
        return rc;
    }
    for (i = 0; i < count; ++i) {
        struct stat st;
        char* path = JoinPath(folder, banks[i]);
        if (path != NULL && stat(path, &st) == 0 && S_ISDIR(st.st_mode)) files += ListBankFolder(path, banks[i]);
        free(path);
    }
    FreeNames(banks, count);
    printf("  %d file%s in %zu bank folder%s\n\n", files, files == 1 ? "" : "s", count, count == 1 ? "" : "s");
    return rc;
}
