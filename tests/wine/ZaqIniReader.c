/* A Windows program that reads one key of ZAQ.ini as ZAQ does, through the Windows profile
 * functions, and tells whether the folder it names exists for a Windows program.
 *
 *   zaq_ini_reader.exe SECTION KEY   prints the value; exit 0 when it names a folder */
#include <stdio.h>
#include <windows.h>

int main(int argc, char** argv) {
    char value[512];
    DWORD attributes;
    if (argc != 3) {
        fprintf(stderr, "usage: zaq_ini_reader SECTION KEY\n");
        return 2;
    }
    /* A bare file name is looked for in the Windows directory, as ZAQ's own calls do. */
    GetPrivateProfileStringA(argv[1], argv[2], "", value, sizeof value, "ZAQ.ini");
    printf("%s\n", value);
    attributes = GetFileAttributesA(value);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 0
                                                                                           : 1;
}
