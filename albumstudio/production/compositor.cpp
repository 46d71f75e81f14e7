#include "production/compositor.h"

#include "introoutro/ending.h"
#include "introoutro/introoutro.h"
#include "introoutro/titles.h"
#include "lyrics/lyricstyle.h"
#include "lyrics/lyrictimeline.h"
#include "music/musiclist.h"
#include "music/synclength.h"
#include "photos/stagepicture.h"
#include "production/launch.h"
#include "shell/jpeghelpers.h"
#include "shell/workfiles.h"
#include "templates/dealphotos.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace album::production {
namespace {

// Photos a movie may ask for with one command.
constexpr int kMaxRequestedPhotos = 15;
// Effects frames shown again after each restart of the movie (and before the
// outro) before the next capture.
constexpr int kHoldFrames = 5;

// N of a command "tupian=N" with N from 1 to 15 written plainly; 0 for any
// other command.
int requestedPhotos(const QString& command) {
    static const QString prefix = QStringLiteral("tupian=");
    if (!command.startsWith(prefix)) return 0;
    bool ok = false;
    const int count = command.mid(prefix.size()).toInt(&ok);
    if (!ok || count < 1 || count > kMaxRequestedPhotos) return 0;
    if (command != prefix + QString::number(count)) return 0;
    return count;
}

// Lays `picture` (32-bit, opaque) out as a 24-bit BMP file in `bytes`: the 54-byte
// headers, then the rows bottom-up, each padded to four bytes.
void layOutBitmap(const QImage& picture, QByteArray& bytes) {
    const int width = picture.width(), height = picture.height();
    const int row = (width * 3 + 3) & ~3;
    const quint32 pixelBytes = quint32(row) * quint32(height);
    const quint32 fileSize = 54 + pixelBytes;
    bytes.resize(fileSize);
    uchar* out = reinterpret_cast<uchar*>(bytes.data());
    std::memset(out, 0, 54);
    auto put16 = [&](int at, quint32 v) { out[at] = uchar(v), out[at + 1] = uchar(v >> 8); };
    auto put32 = [&](int at, quint32 v) { put16(at, v & 0xFFFF), put16(at + 2, v >> 16); };
    out[0] = 'B', out[1] = 'M';
    put32(2, fileSize);
    put32(10, 54);
    put32(14, 40);
    put32(18, quint32(width));
    put32(22, quint32(height));
    put16(26, 1);
    put16(28, 24);
    put32(34, pixelBytes);
    put32(38, 2835);  // 72 dpi
    put32(42, 2835);
    for (int y = 0; y < height; ++y) {
        // The stage is opaque: its premultiplied pixels are the plain colours.
        const QRgb* pixel = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        uchar* bgr = out + 54 + qsizetype(row) * (height - 1 - y);
        for (int x = 0; x < width; ++x, bgr += 3) {
            const QRgb p = pixel[x];
            bgr[0] = uchar(qBlue(p)), bgr[1] = uchar(qGreen(p)), bgr[2] = uchar(qRed(p));
        }
        std::memset(bgr, 0, size_t(row - width * 3));
    }
}

// Writes `bytes` over the file at `path` with one write, without emptying
// it first (every capture of a production has the same size, so the file
// is never seen shorter than a picture); a longer file is cut to size.
bool overwriteFile(const QString& path, const QByteArray& bytes) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += n;
    }
    struct stat info {};
    bool ok = written == bytes.size() && ::fstat(fd, &info) == 0;
    if (ok && info.st_size != bytes.size()) ok = ::ftruncate(fd, bytes.size()) == 0;
    return ::close(fd) == 0 && ok;
}

}  // namespace

std::optional<QSize> ClaritySize(const QString& clarity) {
    if (clarity == ClarityStandard) return QSize(352, 288);
    if (clarity == ClarityHigh) return QSize(704, 576);
    if (clarity == ClarityHighest) return QSize(1408, 1152);
    if (clarity == ClarityHd720) return QSize(1280, 720);
    if (clarity == ClarityHd1080) return QSize(1920, 1080);
    return std::nullopt;
}

std::optional<QSize> OutputFrameSize(const QString& clarity, const QString& outputFormat, const QString& discAspect) {
    std::optional<QSize> frame = ClaritySize(clarity);
    if (frame && outputFormat == QLatin1String("DVD") && discAspect == album::AspectWide &&
        frame->width() * 9 < frame->height() * 16)
        frame->setWidth((frame->height() * 16 / 9) & ~1);
    return frame;
}

QSize CaptureSizeFor(const QSize& stage, const QSize& frame) {
    if (stage.isEmpty() || frame.isEmpty()) return frame;
    const double stageShape = double(stage.width()) / stage.height();
    const double frameShape = double(frame.width()) / frame.height();
    if (std::abs(stageShape / frameShape - 1.0) < 0.1) return frame;
    QSize fitted = stage.scaled(frame, Qt::KeepAspectRatio);
    fitted =
        QSize(std::clamp(fitted.width() & ~1, 2, frame.width()), std::clamp(fitted.height() & ~1, 2, frame.height()));
    return fitted;
}

int ProductionMovies::effectsFrames() const { return effects && effects->isLoaded() ? effects->totalFrames() : 0; }
int ProductionMovies::outroFrames() const { return outro && outro->isLoaded() ? outro->totalFrames() : 0; }

pm::Result<ProductionMovies> LoadProductionMovies(AlbumState& state) {
    ProductionMovies movies;
    state.effectsMovieToggle = workfiles::OtherMovieCopy(state.effectsMovieToggle);
    const QString effectsPath = state.workDir + workfiles::effectsMovieCopy(state.effectsMovieToggle);
    movies.effects = std::make_unique<swf::Player>();
    if (const pm::Status loaded = movies.effects->loadFile(effectsPath); !loaded)
        return pm::makeError(QStringLiteral("不能打开模板的效果动画 %1 (%2)").arg(effectsPath, loaded.error()));
    movies.effects->stop();
    if (movies.effects->totalFrames() < 2)
        return pm::makeError(
            QStringLiteral("模板的效果动画只有 %1 帧, 不能制作视频.").arg(movies.effects->totalFrames()));
    if (!state.outroMovie.isEmpty()) {
        state.outroMovieToggle = workfiles::OtherMovieCopy(state.outroMovieToggle);
        const QString outroPath = state.workDir + workfiles::outroMovieCopy(state.outroMovieToggle);
        movies.outro = std::make_unique<swf::Player>();
        if (const pm::Status loaded = movies.outro->loadFile(outroPath); !loaded)
            return pm::makeError(QStringLiteral("不能打开片尾动画 %1 (%2)").arg(outroPath, loaded.error()));
        movies.outro->stop();
    }
    return movies;
}

FrameCompositor::FrameCompositor(AlbumState& state, QString pictureClarity, std::function<void()> pumpEvents)
    : state_(state),
      pictureClarity_(std::move(pictureClarity)),
      pumpEvents_(std::move(pumpEvents)),
      effects_(std::make_unique<swf::Player>()),
      pacedEffects_(std::make_unique<swf::PacedPlayer>(*effects_)),
      outro_(std::make_unique<swf::Player>()) {}

FrameCompositor::~FrameCompositor() = default;

int FrameCompositor::effectsFrames() const { return effects_->isLoaded() ? pacedEffects_->totalFrames() : 0; }
int FrameCompositor::outroFrames() const { return outro_->isLoaded() ? outro_->totalFrames() : 0; }

QString FrameCompositor::captureFile() const { return state_.workDir + workfiles::CaptureBitmap; }

int FrameCompositor::frameNum(const swf::Player& player) const {
    if (&player == effects_.get()) return std::max(0, pacedEffects_->currentFrame() - 1);
    return std::max(0, player.currentFrame() - 1);
}

void FrameCompositor::setFrameNum(swf::Player& player, int frame) {
    if (!player.isLoaded()) return;
    if (&player == effects_.get()) pacedEffects_->gotoFrame(frame + 1);
    else player.gotoFrame(frame + 1);
    // Commands the frame's scripts raised are answered once the frame is in
    // place, as the window's event loop would deliver them.
    handleQueuedCommands();
}

void FrameCompositor::pump() {
    if (pumpEvents_) pumpEvents_();
    handleQueuedCommands();
}

void FrameCompositor::handleQueuedCommands() {
    if (handlingCommands_) return;
    handlingCommands_ = true;
    while (!queuedCommands_.isEmpty()) OnFsCommand(queuedCommands_.takeFirst());
    handlingCommands_ = false;
}

bool FrameCompositor::lyricsInUse() const { return !state_.music.isEmpty() && !state_.lyrics.isEmpty(); }

pm::Result<PreparedProduction> FrameCompositor::PrepareProduction(ProductionMovies movies) {
    productionState_.clear();
    outroState_.clear();
    flashFrame_ = -1;
    productionPhotoCursor_ = 0;
    holdCount_ = 6;
    outroHoldCount_ = 0;
    captureCount_ = 0;
    failure_.clear();
    queuedCommands_.clear();
    halted_ = false;

    if (!movies.effects) {
        auto loaded = LoadProductionMovies(state_);
        if (!loaded) return pm::makeError(loaded.error());
        movies = std::move(*loaded);
    }
    effects_ = std::move(movies.effects);
    // The effects movie runs at the album's pace: its frames here are album
    // frames, and a picture between two of its frames is drawn between them.
    pacedEffects_ = std::make_unique<swf::PacedPlayer>(*effects_);
    pacedEffects_->setRate(EffectsTimingOf(state_, effects_->totalFrames()).rate);
    // The movie is captured at its own shape inside the album's frame.
    if (const auto frame = OutputFrameSize(pictureClarity_, state_.outputFormat, state_.discAspect)) {
        frameSize_ = *frame;
        const QSize stage = (effects_->stage().frame.toQRectF().size() / 20.0).toSize();  // twips to pixels
        effectsSize_ = CaptureSizeFor(stage, frameSize_);
    }
    outro_ = movies.outro ? std::move(movies.outro) : std::make_unique<swf::Player>();
    // The movie's scripts may ask for photos at any frame; their commands
    // are queued and answered between frames.
    effects_->setFsCommandHandler([this](const QString& command, const QString&) { queuedCommands_.append(command); });

    for (const FlashVariable& variable : ApplyLyricStyle(state_.lyricStyle))
        effects_->setVariable(variable.name, variable.value);
    effects_->setVariable(LyricLineVariable, QString());
    for (const FlashVariable& variable :
         TitleVariables(state_.albumTitle, state_.albumSubtitle, 0, framesBeforeLast(0)))
        effects_->setVariable(variable.name, variable.value);

    PreparedProduction prepared;
    state_.lyricIndex = 0;
    if (lyricsInUse()) {
        if (pm::Status parsed = BeginLyricTimeline(state_); !parsed) prepared.lyricProblem = parsed.error();
    }

    // The first batch was dealt by the launch; the production's own cursor
    // moves past it without copying.
    const int firstBatch = state_.groups.isEmpty() ? 0 : state_.groups.first().photoCount;
    for (int i = 0; i < firstBatch; ++i) {
        ++productionPhotoCursor_;
        if (!QFile::exists(state_.workDir + workfiles::photoFile(productionPhotoCursor_))) productionPhotoCursor_ = 1;
    }
    return prepared;
}

pm::Status FrameCompositor::FillSourceLists(QStringList& videoInputs, QStringList& audioInputs) {
    videoInputs.clear();
    audioInputs.clear();
    setFrameNum(*effects_, 0);
    if (pm::Status captured = CaptureFrame(*effects_, effectsSize_); !captured) return captured;
    if (state_.introMovie.isEmpty()) productionState_ = StateStarted;

    const QString capture = captureFile();
    const long long te = effectsFrames();
    const bool withOutro = !state_.outroMovie.isEmpty();
    const long long to = withOutro ? outroFrames() : 0;
    auto add = [this](QStringList& list, const QString& entry, long long times) {
        for (long long i = 0; i < times; ++i) {
            list.append(entry);
            pump();
        }
    };

    if (!state_.introMovie.isEmpty()) add(videoInputs, state_.introMovie, 1);
    long long mainLength = 0;  // L: frames of the main part
    if (state_.syncMode == SyncTemplateLength) {
        add(videoInputs, capture, te);
        mainLength = te - 1;
    } else if (state_.syncMode == SyncPhotoLength) {
        if (state_.effectFrames >= 0) add(videoInputs, capture, state_.effectFrames + 1LL);
        mainLength = state_.effectFrames;
    } else if (state_.syncMode == SyncMusicLength) {
        const long long musicFrames = MusicFrames(state_.musicSeconds);
        if (musicFrames >= 0) add(videoInputs, capture, musicFrames + 1);
        mainLength = musicFrames;
    }
    if (withOutro) add(videoInputs, capture, to);

    // Every restart of the movie holds a picture for five frames that the
    // album's length does not count; the list gets those frames in addition.
    const long long passes = mainLength / (te - 1);
    const long long rest = mainLength % (te - 1);
    if (passes > 0 && rest > 0) add(videoInputs, capture, kHoldFrames * passes);
    if (withOutro) add(videoInputs, capture, kHoldFrames);

    // The intro's own sound, then the songs from the photo part's first frame
    // to the video's end, the outro included, starting over when they run
    // out; the library cuts the last one where the video ends.
    const long long afterIntro = videoInputs.size() - (state_.introMovie.isEmpty() ? 0 : 1);
    if (!state_.introMovie.isEmpty()) add(audioInputs, state_.introMovie, 1);
    for (const QString& song : SongsToCover(state_, afterIntro * 0.04)) add(audioInputs, song, 1);
    return {};
}

pm::Status FrameCompositor::CaptureFrame(swf::Player& player, const QSize& size) {
    // One picture of the capture size is kept and drawn over for every frame,
    // so that no frame allocates (and the system clears) megabytes anew.
    const QSize pictureSize = size.expandedTo(QSize(1, 1));
    if (framePicture_.size() != pictureSize) framePicture_ = QImage(pictureSize, QImage::Format_ARGB32_Premultiplied);
    if (!framePicture_.isNull()) {
        // Drawing covers the whole picture (the stage's background, or white
        // without a movie): nothing of the last frame is left to clear.
        QPainter painter(&framePicture_);
        // The effects movie is drawn at the album's pace.
        if (&player == effects_.get()) pacedEffects_->render(painter, framePicture_.rect(), swf::Quality::High);
        else player.render(painter, framePicture_.rect(), swf::Quality::High);
    }
    pump();
    if (halted_) return {};
    FadeToBlack(framePicture_, captureGain_);
    const QString path = captureFile();
    // The library reads the file as a plain 24-bit picture.
    if (!framePicture_.isNull()) layOutBitmap(framePicture_, captureBytes_);
    if (framePicture_.isNull() || !overwriteFile(path, captureBytes_))
        return pm::makeError(QStringLiteral("不能写入画面文件 %1, 制作已停止.").arg(path));
    return {};
}

bool FrameCompositor::capture(swf::Player& player, const QSize& size) {
    ++captureCount_;
    if (pm::Status captured = CaptureFrame(player, size); !captured) {
        failure_ = captured.error();
        return false;
    }
    return true;
}

ComposedFrame FrameCompositor::ComposeFrame() {
    if (!failure_.isEmpty() || halted_) return {FrameEnd::Halted, {}};
    ComposedFrame composed;
    const int te = effectsFrames();
    const int to = outroFrames();
    if (productionState_ == StateStarted) {
        if (outroState_ != StateStarted) {
            if (lyricsInUse()) {
                // One step of the lyric clock sets the line shown with this frame.
                const LyricStepResult step = LyricStep(state_);
                if (step.line) effects_->setVariable(LyricLineVariable, *step.line);
                if (!step.parse) composed.lyricProblem = step.parse.error();
            }
            if (frameNum(*effects_) == te - 5 && !state_.groups.isEmpty())
                DealPhotos(state_.workDir, state_.groups.first().photoCount, productionPhotoCursor_, {},
                           PictureDetailFor(pictureClarity_), PictureShapeFor(state_.templatePictureShape));
            if (++holdCount_ > kHoldFrames) {
                if (++flashFrame_ == te) flashFrame_ = 0;
                setFrameNum(*effects_, flashFrame_);
                const std::optional<long long> before = framesBeforeLast(captureCount_ + 1);
                captureGain_ = before ? EndingFrameGain(*before) : 1.0;
                for (const FlashVariable& variable :
                     TitleVariables(state_.albumTitle, state_.albumSubtitle, captureCount_, before))
                    effects_->setVariable(variable.name, variable.value);
                const bool captured = capture(*effects_, effectsSize_);
                captureGain_ = 1;
                if (!captured) {
                    composed.end = FrameEnd::CaptureFailed;
                    return composed;
                }
            }
        }
        if (outroState_ == StateStarted) {
            if (++outroHoldCount_ > kHoldFrames) {
                ++flashFrame_;
                setFrameNum(*outro_, flashFrame_);
                if (!capture(*outro_, kDefaultCaptureSize)) {
                    composed.end = FrameEnd::CaptureFailed;
                    return composed;
                }
            }
        }
    }
    // A stop taken while capturing: nothing more is composed.
    if (halted_) {
        composed.end = FrameEnd::Halted;
        return composed;
    }

    // End tests. The main part's length: one pass, the photos' length or the
    // music's; both end tests compare for equality, so a target already
    // passed is never met and the list's end ends the production.
    const std::optional<long long> captures = mainPartCaptures();
    const long long target = captures.value_or(0);
    const bool knownMode = captures.has_value();
    if (knownMode && outroState_.isEmpty()) {
        if (state_.syncMode != SyncTemplateLength && frameNum(*effects_) == te - 1) {
            holdCount_ = 0;
            setFrameNum(*effects_, 0);
        }
        if (captureCount_ == target) composed.end = mainPartComplete();
        // The next output frame shows the last capture written.
        if (const std::optional<long long> before = framesBeforeLast(captureCount_);
            before && *before >= 0 && EndingFrameGain(*before) < 1)
            composed.framesBeforeLast = *before;
    }
    if (knownMode && outroState_ == StateStarted && captureCount_ == target + (to - 1LL)) {
        composed.end = FrameEnd::OutroCaptured;
    }
    return composed;
}

std::optional<long long> FrameCompositor::mainPartCaptures() const {
    if (state_.syncMode == SyncTemplateLength) return effectsFrames() - 1LL;
    if (state_.syncMode == SyncPhotoLength) return state_.effectFrames;
    if (state_.syncMode == SyncMusicLength) return MusicFrames(state_.musicSeconds);
    return std::nullopt;
}

std::optional<long long> FrameCompositor::framesBeforeLast(long long capture) const {
    if (!state_.outroMovie.isEmpty()) return std::nullopt;
    const std::optional<long long> captures = mainPartCaptures();
    if (!captures) return std::nullopt;
    // The capture that reaches the target ends the conversion before it is
    // shown: the one before it is the album's last picture.
    return *captures - 1 - capture;
}

FrameEnd FrameCompositor::mainPartComplete() {
    if (state_.outroMovie.isEmpty()) return FrameEnd::AlbumComplete;
    outroState_ = StateStarted;
    flashFrame_ = -1;
    outroHoldCount_ = 0;
    BeginOutro();
    return FrameEnd::Running;
}

void FrameCompositor::OnFrameProgress(int32_t frame) {
    if (frame == state_.introFrames) productionState_ = StateStarted;
}

void FrameCompositor::BeginOutro() {
    // The outro shows the album's last picture: it is written as the outro
    // picture before the outro movie is loaded afresh from the other copy.
    // When the picture cannot be saved the outro shows the one it had. The
    // lyric line ends with the photo part and is not part of that picture.
    for (const FlashVariable& variable : ClearedLyricLine()) effects_->setVariable(variable.name, variable.value);
    const QImage still = pacedEffects_->renderImage(effectsSize_, swf::Quality::High);
    const OutroStart start = album::BeginOutro(state_, still, [this] { pump(); });
    if (start.movie.isEmpty()) return;
    outro_ = std::make_unique<swf::Player>();
    if (outro_->loadFile(start.movie)) outro_->stop();
}

void FrameCompositor::OnFsCommand(const QString& command) {
    const int count = requestedPhotos(command);
    if (count == 0) return;
    if (frameNum(*effects_) != 0) {
        DeletePictureFiles(state_.workDir, pumpEvents_);
        DealPhotos(state_.workDir, count, productionPhotoCursor_, pumpEvents_, PictureDetailFor(pictureClarity_),
                   PictureShapeFor(state_.templatePictureShape));
    } else {
        // At the movie's first frame the photos in place stay; the request
        // only moves the cursor on.
        for (int i = 1; i <= count; ++i) AdvancePhotoCursor(state_.workDir, productionPhotoCursor_);
    }
}

}  // namespace album::production
