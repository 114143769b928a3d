/*
 * The demo's notification part: registers a receiver on an open printer,
 * waits a while for one notification and prints it.
 */
#ifndef ORL_DEMO_NOTIFY_H
#define ORL_DEMO_NOTIFY_H

/* Registers a receiver on handle, prints a line that says it waits, waits up
 * to timeoutSeconds for one notification, prints it and removes the
 * receiver.  0 when a notification came; 1 when none came in time; the
 * library's result code when the receiver could not be registered. */
int DemoNotify(int handle, int timeoutSeconds);

/* The line DemoNotify prints once its receiver is registered (a script that
 * drives the server can wait for it before it changes a document). */
#define DEMO_NOTIFY_WAITING_LINE "waiting for a notification"

#endif
