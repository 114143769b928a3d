/*
 * demo_icc: the demo's ICC profile step.
 */
#ifndef ORL_DEMO_ICC_H
#define ORL_DEMO_ICC_H

/*
 * Writes every ICC profile of the printer behind handle into folder (one
 * subfolder per bank, made as needed) with ORL_WriteAllIccProfilesToFile,
 * then prints the result code and lists the files found below folder with
 * their sizes.  Returns the library's result code (0 on success).
 */
int DemoWriteIccProfiles(int handle, const char* folder);

#endif
