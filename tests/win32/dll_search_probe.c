// A DLL with nothing in it but its name: the DLL search tests plant it where a hijacker would.
__declspec(dllexport) int qm_dll_probe(void) { return 1; }
