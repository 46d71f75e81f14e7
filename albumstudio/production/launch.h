#pragma once
// What happens between choosing an output format and the start of the
// production: the album's checks, the output file's name, the refusal of a
// name that is taken, the first deal of photos and the frame total of the
// progress bar. The windows add the save chooser and the messages; the
// command line gives the name itself.
//
// The output is written under an unfinished name beside the chosen one
// (UnfinishedOutputPath) and gets the chosen name only when the run ends
// normally or by the user's stop, so a crash or a kill never leaves a file
// that looks finished but is not.

#include "pm/result.h"
#include "shell/albumstate.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace album::production {

// A message for the user: its text and the caption naming the feature.
struct UserMessage {
    QString text;
    QString caption;
    bool operator==(const UserMessage&) const = default;
};

// An output command: the format written to OutputFormat and the extension
// added to a chosen name that has none.
struct FormatCommand {
    QString format;     // "AVI", "VCD", "SVCD", "DVD" or "MP4"
    QString extension;  // with its dot
};
// The five output commands in button order: AVI, VCD, SVCD, DVD, MPEG-4.
// ".avi" for AVI, ".mpg" for the three disc formats, ".mp4" for MPEG-4.
const FormatCommand* FormatCommands();
inline constexpr int kFormatCommandCount = 5;
// The command of a format ("AVI" ... "MP4"), or nullptr.
const FormatCommand* FormatCommandFor(const QString& format);

// The chosen name with `extension` appended when its file name has no
// extension (no "." in the part after the last "/"); a name with any
// extension is kept as it is.
QString OutputPathWithExtension(const QString& chosen, const QString& extension);

// Where the output is written until it is finished: the chosen path + ".part".
QString UnfinishedOutputPath(const QString& outputPath);

// The refusal messages of a launch.
UserMessage NoTemplateMessage();
UserMessage NoPhotosMessage();
UserMessage FileExistsMessage();

// The checks made before the save chooser opens: a valid template, then at
// least one photo. None when the album can be produced.
std::optional<UserMessage> CheckAlbumReady(const AlbumState& state);

// The frame total of the production's progress bar: the number of frames the
// production will capture. `effectsFrames` and `outroFrames` (To) are the
// own frame counts of the effects and outro movies (a pass of the effects
// movie counts at the album's pace); the outro counts only when
// state.outroMovie is set. Music length is truncated toward zero.
long long ProgressMaximum(const AlbumState& state, int effectsFrames, int outroFrames);

// Whole frames of 0.04 s in `musicSeconds`, truncated toward zero.
long long MusicFrames(double musicSeconds);

// The length of the album the production would make, in frames: the intro
// (state.introFrames) and the frames it captures (ProgressMaximum). Without a
// valid template (`withTemplate` false) there is no photo part: the intro
// alone.
long long WholeAlbumFrames(const AlbumState& state, bool withTemplate, int effectsFrames, int outroFrames);

// The main window's line about the lengths: the whole album's and the
// music's, "相册长度 HH:MM:SS  音乐长度 HH:MM:SS".
QString AlbumLengthLine(long long albumFrames, double musicSeconds);

// Holds the unfinished output file of a live run: an exclusive lock on it
// tells other runs that the name is taken. Releasing without Commit deletes
// the unfinished file.
class OutputReservation {
public:
    // Takes `outputPath`: refused (FileExistsMessage) when a file of that name
    // exists or a live run holds its unfinished name. An unfinished file left
    // by a run that crashed is replaced. Other failures (a folder that does
    // not exist or cannot be written) give a message naming the file.
    static pm::Result<std::unique_ptr<OutputReservation>> Reserve(const QString& outputPath);
    ~OutputReservation();
    OutputReservation(const OutputReservation&) = delete;
    OutputReservation& operator=(const OutputReservation&) = delete;

    const QString& outputPath() const { return outputPath_; }
    const QString& unfinishedPath() const { return unfinishedPath_; }

    // Gives the finished file its chosen name. Never replaces a file: when
    // one has appeared under the chosen name meanwhile, the output stays
    // under its unfinished name and the error says where it is.
    pm::Status Commit();
    // Deletes the unfinished file.
    void Discard();

private:
    OutputReservation(QString outputPath, QString unfinishedPath, int lockFd);
    void release();

    QString outputPath_;
    QString unfinishedPath_;
    int lockFd_ = -1;
    bool settled_ = false;  // committed, or kept under its unfinished name
};

// True when `outputPath` may not be used now: a file of that name exists, or
// a live run is writing it under its unfinished name.
bool OutputNameTaken(const QString& outputPath);

struct LaunchPlan {
    QString outputPath;  // the chosen name with its extension
    long long progressMaximum = 0;
    std::unique_ptr<OutputReservation> reservation;
};

// Steps after the save chooser (the caller has stopped the preview):
// OutputFormat := command.format; the first photo batch is dealt from photo 1
// (PhotoCursor := 0, then DealPhotos); the output path gets its extension;
// a taken name is refused with FileExistsMessage (the preview stays stopped
// and the dealt pictures stay); the progress maximum is computed. For the
// clarities above the standard one the photos' large stage pictures are made
// first where missing, running `pump` after each.
struct LaunchOutcome {
    std::optional<UserMessage> refusal;
    LaunchPlan plan;
};
LaunchOutcome PrepareLaunch(AlbumState& state, const FormatCommand& command, const QString& chosenName,
                            int effectsFrames, int outroFrames, const std::function<void()>& pump = {});

}  // namespace album::production
