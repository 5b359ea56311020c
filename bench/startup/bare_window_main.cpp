// The reference of the start-up benchmark: the lightest Qt Widgets program that shows a window of
// Velmo's size, an empty 1150 x 750 QWidget. It reports its first frame as velmo-bench does.
#include "startup_probe.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    velmo::bench::StartupProbe probe;
    probe.watch("frame", velmo::bench::anyWindow());
    QWidget window;
    window.resize(1150, 750);
    window.show();
    return QApplication::exec();
}
