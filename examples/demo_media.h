/*
 * demo_media: what the demo prints of a printer's (or a package's) media.
 */
#ifndef ORL_DEMO_MEDIA_H
#define ORL_DEMO_MEDIA_H

#define MAX_BANKS 64

/* Prints a few items of the media list in language lang. */
void PrintMediaList(int handle, const char* lang);

/* Reads the bank numbers of the media list into banks (at most max).
 * Returns their count, or -1 with *result set when the list cannot be read. */
int ReadBanks(int handle, int* banks, int max, int* result);

/* Prints one table row per bank: media name, manufacturer, print modes, the
 * first mode's name and resolution, in language lang. */
void PrintBanks(int handle, const int* banks, int bankCount, const char* lang);

/* Prints the mechanical settings of one bank. */
void PrintMechanical(int handle, int bank);

#endif
