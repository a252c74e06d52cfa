// Preloaded into the sanitized tests only (scripts/test --sanitize): makes dlclose() keep every
// library mapped. Mesa unloads its driver when the last GL display closes; LeakSanitizer reports at
// exit, and the driver's leaks would then show as "<unknown module>" frames that neither symbolize
// nor match a suppression by library name. Kept mapped, they do both.
extern "C" int dlclose(void *)
{
    return 0;
}
