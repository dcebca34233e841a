// Keeps every shared library loaded, so that leak reports can still name the library a leak
// came from after it would have been unloaded.
int dlclose(void *handle)
{
    (void)handle;
    return 0;
}
