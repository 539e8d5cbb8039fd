// Starts as a program of this project starts, loads the system's print support as zelmoro does when
// it prints, and then, given the word "lose", loses a block of 24 bytes. The end-to-end tests run it
// in the environment they give the programs they start, to show that the leak checker still finds
// a leak there, and that a program that loses nothing ends well after the print support was loaded.
#include <QApplication>
#include <QPrinter>

#include <cstring>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    {
        QPrinter printer(QPrinter::HighResolution);
    }
    if (argc > 1 && std::strcmp(argv[1], "lose") == 0) {
        char* volatile block = new char[24];
        block[0] = 1;
        block = nullptr;
    }
    return 0;
}
