// What the leak checker of a sanitizer build is to leave out, read by it
// when the process ends (the hook is called only in such builds): Debian's
// libvncserver 0.9.14 keeps the context it makes for each WebSocket
// connection (webSocketsCheck) when the connection closes. That memory is
// libvncserver's, and fbvnc has no way to give it back.
extern "C" const char* __lsan_default_suppressions() { return "leak:webSocketsCheck\n"; }
