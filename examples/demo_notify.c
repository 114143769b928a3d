/*
 * The demo's notification part.  The receiver runs on a thread of the
 * library's own and its text is valid only during the call, so it copies
 * the text and wakes the waiting demo through a mutex and a condition.
 */
#define _POSIX_C_SOURCE 200809L

#include "demo_notify.h"

#include <errno.h>
#include <pthread.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include "ORL_MDL.h"

#define NOTIFY_TEXT_MAX 1100 /* a notification text is built from at most 1024 bytes */

struct Received {
    pthread_mutex_t mutex;
    pthread_cond_t cond;
    int count;
    int handle;
    int type;
    char xml[NOTIFY_TEXT_MAX];
};

static void OnMediaChange(int handle, int type, const char* xml, void* context) {
    struct Received* received = (struct Received*)context;
    pthread_mutex_lock(&received->mutex);
    if (received->count++ == 0) {
        received->handle = handle;
        received->type = type;
        strncpy(received->xml, xml != NULL ? xml : "", sizeof received->xml - 1);
        received->xml[sizeof received->xml - 1] = '\0';
        pthread_cond_signal(&received->cond);
    }
    pthread_mutex_unlock(&received->mutex);
}

static const char* TypeName(int type) {
    switch (type) {
        case kNotifyUpdatedMediaNo:
            return "media updated";
        case kNotifyCurrentBankNo:
            return "current bank changed";
        default:
            return "unknown";
    }
}

int DemoNotify(int handle, int timeoutSeconds) {
    /* static: a late call after the wait still finds it */
    static struct Received received = {PTHREAD_MUTEX_INITIALIZER, PTHREAD_COND_INITIALIZER, 0, 0, 0, {0}};
    struct timespec deadline;
    int rc, got;

    pthread_mutex_lock(&received.mutex);
    received.count = 0;
    pthread_mutex_unlock(&received.mutex);

    rc = ORL_AddReceiver(handle, OnMediaChange, &received);
    if (rc != kPrnNoError) {
        printf("ORL_AddReceiver: %d\n", rc);
        return rc;
    }
    printf("Notifications\n  %s (up to %d s) ...\n", DEMO_NOTIFY_WAITING_LINE, timeoutSeconds);
    fflush(stdout);

    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += timeoutSeconds;
    pthread_mutex_lock(&received.mutex);
    while (received.count == 0) {
        if (pthread_cond_timedwait(&received.cond, &received.mutex, &deadline) == ETIMEDOUT) break;
    }
    got = received.count > 0;
    if (got) {
        printf("  handle %d, type %d (%s):\n    %s\n", received.handle, received.type, TypeName(received.type),
               received.xml[0] != '\0' ? received.xml : "(empty text)");
    } else {
        printf("  none came within %d s\n", timeoutSeconds);
    }
    pthread_mutex_unlock(&received.mutex);

    /* A delivery that copied the receiver table before this may still call
     * the receiver; its context is static, so that is harmless. */
    ORL_RemoveReceiver(handle, OnMediaChange);
    return got ? 0 : 1;
}
