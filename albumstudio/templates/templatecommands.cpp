// The main window's template command.

#include "shell/mainwindow.h"
#include "shell/workfiles.h"
#include "templates/templateimportwindow.h"

// Opens the template file dialog and, unless cancelled, passes the chosen path to the import
// dialog and runs it modally.
void TForm1::suiButton7Click() {
    OpenDialog3.FileName.clear();
    if (!OpenDialog3.Execute(this)) return;
    importTemplateFile(OpenDialog3.FileName);
}

void TForm1::importTemplateFile(const QString& path) {
    windows_.Form14->setTemplatePath(path);
    windows_.Form14->exec();
}
