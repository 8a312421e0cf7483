// mMain: starts the program with its one window, which is shown without being modal; the
// program ends when the window is gone.
#include "app/frmReelkin.h"
#include "platform/core/ProgramInfo.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Reelkin"));
    auto* window = new frmReelkin(platform::CommandLineText(argc, argv));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->Load();
    return app.exec();
}
