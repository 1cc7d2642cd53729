#pragma once

// What the process does on signals that device work raises.
namespace ProcessSignals {

// A write to a connection its far end has closed fails with EPIPE instead of ending the process.
// libimobiledevice writes a TLS session through OpenSSL's socket BIO, a plain write(): a device
// unplugged in the middle of an exchange, or a connection the call watchdog shut down, would
// otherwise raise SIGPIPE, whose default action ends the process without a word. The device
// tools of the library's own project ignore it the same way. Call it at the start of main(),
// before any thread starts: the disposition is the whole process's.
void ignoreBrokenPipe();

}   // namespace ProcessSignals
