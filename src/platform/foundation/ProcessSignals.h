#pragma once

class QCoreApplication;

// What the process does on signals that device work raises, and on those that end it.
namespace ProcessSignals {

// A write to a connection its far end has closed fails with EPIPE instead of ending the process.
// libimobiledevice writes a TLS session through OpenSSL's socket BIO, a plain write(): a device
// unplugged in the middle of an exchange, or a connection the call watchdog shut down, would
// otherwise raise SIGPIPE, whose default action ends the process without a word. The device
// tools of the library's own project ignore it the same way. Call it at the start of main(),
// before any thread starts: the disposition is the whole process's.
void ignoreBrokenPipe();

// SIGTERM (the desktop session ends, a service manager stops the program) and SIGINT (Ctrl+C in
// a terminal) end `app`'s event loop as a confirmed quit does (no question: nobody is there to
// answer it; the running work is stopped at a safe point as at every quit), so that main() ends
// everything in order, instead of the process ending where it stands. Call once, on the main thread, right
// after the application is made; a second signal before the loop ended changes nothing.
void quitOnTerminate(QCoreApplication &app);

}   // namespace ProcessSignals
