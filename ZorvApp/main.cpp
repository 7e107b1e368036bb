#include <QApplication>
#include <cstring>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--mcp") == 0) {
            // The agent server is not here yet: drain the input so a client sees a clean end.
            std::string line;
            while (std::getline(std::cin, line)) {
            }
            return 0;
        }
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName("Zorvik");
    QApplication::setQuitOnLastWindowClosed(false);
    return app.exec();
}
