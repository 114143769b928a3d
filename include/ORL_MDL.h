/*
 * ORL_MDL - media settings of printers, read from the local media-settings
 * server.  Plain C interface, usable from C99 and C++.
 *
 * Result codes: handles are positive, 0 is success, failures are negative
 * (kPrn... below).  No function ever lets an exception or a crash out: an
 * allocation failure ends a call with kPrnErrorNoMemory, anything unexpected
 * with kPrnErrorUnexpected.
 *
 * Text-buffer convention (ORL_GetMPSList, ORL_GetMPSListXML, ORL_GetMPSData,
 * ORL_GetMPSDataXML): on entry *size is the capacity of buf in bytes, the
 * terminating NUL included.  For a text of n bytes:
 *   size NULL                          -> -2, nothing touched
 *   unknown or closed handle           -> -5, *size = 0, buf[0] = NUL (if buf
 *                                         and the old *size >= 1)
 *   the operation failed               -> its code, *size = 0, buf[0] = NUL
 *                                         (if buf and the old *size >= 1)
 *   buf not NULL and n < *size         -> 0, text copied, *size unchanged
 *   buf not NULL and n >= *size        -> -8, *size = n + 1, buf untouched
 *   buf NULL (size query)              -> -8, *size = n + 1
 *
 * Text given to the library is NUL-terminated UTF-8; a printer key or path
 * that is not valid UTF-8 is read in the user's code page.  Text handed back
 * is UTF-8.
 */
#ifndef ORL_MDL_H
#define ORL_MDL_H

#if defined(_WIN32)
#  if defined(ORL_MDL_BUILDING)
#    define ORL_EXPORT __declspec(dllexport)
#  else
#    define ORL_EXPORT __declspec(dllimport)
#  endif
#elif defined(__GNUC__)
#  define ORL_EXPORT __attribute__((visibility("default")))
#else
#  define ORL_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* clang-format off */
/* Result codes. */
enum {
    kPrnNoError              = 0,     /* success */
    kPrnErrorNoMemory        = -1,    /* allocation failure */
    kPrnErrorBadParam        = -2,    /* bad parameter */
    kPrnErrorFileAccess      = -3,    /* file or folder problem */
    kPrnErrorFileNotFound    = -4,    /* file not found */
    kPrnErrorHandleNotFound  = -5,    /* unknown or closed handle; no lock to stop or update */
    kPrnErrorNotSupported    = -6,    /* not supported, or monitoring not available */
    kPrnErrorServerNotFound  = -7,    /* server not found or unreachable, printer list unusable, printer not listed */
    kPrnErrorBufferTooSmall  = -8,    /* buffer too small or missing (size needed written back) */
    kPrnErrorAlreadyExists   = -9,    /* receiver, monitoring or lock already present */
    kPrnErrorUnknownId       = -10,   /* unknown item id */
    kPrnErrorRequestFailed   = -11,   /* request failed or value not found */
    kPrnErrorMediaList       = -12,   /* media list or upload failed */
    kPrnErrorUnexpected      = -9999  /* unexpected failure */
};

/* Meaning of the key given to ORL_Open. */
typedef enum OpenType {
    kOpenTypeIP        = 0,  /* the printer's IP address text */
    kOpenTypeQueueName = 1,  /* the name of its print queue */
    kOpenTypeSerial    = 2   /* its serial number */
} OpenType;

/* Type of a notification passed to a receiver. */
typedef enum NotifyType {
    kNotifyUpdatedMediaNo = 0,  /* a media entry was updated */
    kNotifyCurrentBankNo  = 1   /* the current bank changed */
} NotifyType;
/* clang-format on */

/*
 * Notification receiver: called on a thread of the library's own with the
 * printer handle, a NotifyType, an XML text (valid only during the call) and
 * the context given to ORL_AddReceiver.  The receivers of one printer are
 * called one after another, in ascending order of their addresses.
 */
typedef void (*ReceiverFunc)(int handle, int type, const char* xml, void* context);

/* Opens a printer by key (openType: 0 IP address, 1 queue name, 2 serial).
 * Returns its handle (1 or more); opening the same printer again returns the
 * same handle.  -2 id NULL or bad openType; -7 no server, unusable printer
 * list, or printer not listed; -1; -9999. */
ORL_EXPORT int ORL_Open(const char* id, int openType);

/* Opens a media package file: uploads it to the server, always a new handle.
 * -2 path NULL; -4 file not found; -7 no server; -12 upload failed or no
 * numeric id in the reply; -1; -9999. */
ORL_EXPORT int ORL_OpenFile(const char* path);

/* Closes a printer (forgets its receivers; the handle stays reserved for a
 * later ORL_Open of the same printer).  Always 0, also for an unknown
 * handle. */
ORL_EXPORT int ORL_Close(int handle);

/* Value of item id MPSListID in the printer's media list, in language lang
 * (NULL means "en", "" the plain value).  Text-buffer convention.
 * 0; -2; -5; -8; -10 unknown id; -11 no value; -12 media list not obtained;
 * -1; -9999. */
ORL_EXPORT int ORL_GetMPSList(int handle, int MPSListID, int* size, char* buf, const char* lang);

/* The whole media list document as XML text.  Text-buffer convention.
 * 0; -2; -5; -8; -12; -1; -9999. */
ORL_EXPORT int ORL_GetMPSListXML(int handle, int* size, char* buf);

/* Writes the ICC profile of (bank, pmi, ICCProfileTypeID) into folder path.
 * 0; -2 path NULL or an argument refused; -3 folder or file problem; -5;
 * -11 request failed; -9999. */
ORL_EXPORT int ORL_WriteIccProfileToFile(int handle, int bank, int pmi, int ICCProfileTypeID, const char* path);

/* Writes every ICC profile of every bank into folder path, one subfolder per
 * bank.  0; -2; -3; -5; -12; -1; -9999. */
ORL_EXPORT int ORL_WriteAllIccProfilesToFile(int handle, const char* path);

/* Value of item id MPSDataID (200 or more: 200..1999 media settings, 2000
 * and up mechanical settings) of a bank and print mode, in language lang
 * (NULL means "en", "" the plain value).  Text-buffer convention.
 * 0; -2; -5; -8; -10 unknown id or below 200; -11 bank document not obtained
 * or no value; -12; -1; -9999. */
ORL_EXPORT int ORL_GetMPSData(int handle, int bank, int pmi, int MPSDataID, int* size, char* buf, const char* lang);

/* A bank's settings document as XML text (XmlDataID 1 media settings, any
 * other value mechanical settings).  Text-buffer convention.
 * 0; -2; -5; -8; -11; -12; -1; -9999. */
ORL_EXPORT int ORL_GetMPSDataXML(int handle, int bank, int XmlDataID, int* size, char* buf);

/* Not supported: always -6. */
ORL_EXPORT int ORL_ExportTRVFile(int handle);

/* Registers a receiver with its context.  0; -2 func NULL; -5;
 * -9 func registered already. */
ORL_EXPORT int ORL_AddReceiver(int handle, ReceiverFunc func, void* context);

/* Removes a receiver.  0, also when func was not registered; -2 func NULL;
 * -5.  A notification already being delivered may still call func for a
 * moment after this returns (likewise after ORL_Close), so keep its context
 * alive a little longer. */
ORL_EXPORT int ORL_RemoveReceiver(int handle, ReceiverFunc func);

/* No raw data is available: always NULL. */
ORL_EXPORT const char* ORL_GetRawTrv(int handle);
ORL_EXPORT const char* ORL_GetRawZel(int handle);

/* Marks the printer as monitored with its cross-process lock.
 * 0; -5; -6 monitoring not available; -7; -9 already monitored or the lock
 * exists; -1; -9999. */
ORL_EXPORT int ORL_StartMonitoring(int handle);

/* Releases the cross-process lock and waits until the server reports it
 * gone.  0; -5 also when not monitored; -6; -7. */
ORL_EXPORT int ORL_StopMonitoring(int handle);

/* Waits until the server reports the lock, then cycles its slots.
 * 0; -5; -6; -7; -11; -9999. */
ORL_EXPORT int ORL_Update(int handle);

#ifdef __cplusplus
}
#endif

#endif /* ORL_MDL_H */
