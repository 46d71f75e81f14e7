// The main window's template command.

#include "shell/mainwindow.h"
#include "shell/workfiles.h"
#include "templates/templateimportwindow.h"

void TForm1::suiButton7Click() {
    OpenDialog3.FileName.clear();
    OpenDialog3.FileName = programFolder() + u'/' + album::installfiles::SampleTemplate;
    if (!OpenDialog3.Execute(this)) return;
    windows_.Form14->setTemplatePath(OpenDialog3.FileName);
    windows_.Form14->exec();
}
