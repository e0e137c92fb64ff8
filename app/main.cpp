#include <cstdio>

int main()
{
    std::printf("Quillonwave 1.0.49: sends the sound of a sound device to internet radio servers.\n"
                "The main window is not built yet; nothing to do.\n");
    return 0;
}
