/*
 * Page arithmetic for the seven-slot strip, plus the file copies behind strip reloads and
 * browsing. The page functions only compute indices and messages. The file helpers copy a photo's
 * work file to a fixed name that the caller's movie then loads, and remove that copy afterwards.
 */
#include "photos/pages.h"

#include "shell/workfiles.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace album {
namespace {

void copyReplacing(const QString& from, const QString& to) {
    if (!QFileInfo::exists(from)) return;
    QFile::remove(to);
    QFile::copy(from, to);
}

}  // namespace

int EffectivePage(int photoCount, int pageIndex) {
    const int full = photoCount / kSlotsPerPage;
    // Brings an index past the last page back onto it. With 14 photos and index 3, full is 2 with
    // no remainder, so page 1 (photos 8 to 14) is used. With 15 photos the result is page 2.
    if (full < pageIndex) return photoCount % kSlotsPerPage != 0 ? full : full - 1;
    return pageIndex;
}

PageTurn NextPage(int photoCount, int pageIndex) {
    const int last = photoCount / kSlotsPerPage;
    const int next = pageIndex + 1;
    // Past the end, the index is set one beyond the last page and the strip is not reloaded. With
    // 14 photos on page 1, last is 2 and next is 2 with no remainder, so the result is index 3
    // plus the message; EffectivePage later maps that back to page 1.
    if ((next >= last && photoCount % kSlotsPerPage == 0) || next > last)
        return {last + 1, false, QStringLiteral("最后一页.")};
    return {next, true, {}};
}

PageTurn PreviousPage(int photoCount, int pageIndex) {
    const int full = photoCount / kSlotsPerPage;
    int page = pageIndex;
    // With exactly seven photos there is only page 0, so any index gives the first-page message.
    if (full == 1 && photoCount % kSlotsPerPage == 0) page = 0;
    // An index left past the end by NextPage is first clamped to full, so stepping back lands on a
    // real page. With 14 photos and index 3 the result is page 1.
    if (full < page) page = full;
    if (page == 0) return {0, false, QStringLiteral("第一页.")};
    return {page - 1, true, {}};
}

QList<SlotMovie> StripMovies(const QString& workDir, int pageIndex) {
    QList<SlotMovie> movies;
    for (int k = 1; k <= kSlotsPerPage; ++k) {
        const QString photo = workDir + workfiles::photoFile(kSlotsPerPage * pageIndex + k);
        if (QFileInfo::exists(photo)) movies.append({photo, true});
        else movies.append({workDir + workfiles::EmptySlotMovie, false});
    }
    return movies;
}

QString PrepareStripReload(const QString& workDir) {
    copyReplacing(workDir + workfiles::photoFile(1), workDir + workfiles::PhotoStripReload);
    return workDir + workfiles::PhotoStripReload;
}

void FinishStripReload(const QString& workDir) { QFile::remove(workDir + workfiles::PhotoStripReload); }

QString PrepareBrowse(AlbumState& state, int n) {
    copyReplacing(state.workDir + workfiles::photoFile(n), state.workDir + workfiles::BrowsePhoto);
    // The two copies alternate, so each browse hands the control a different path and the movie
    // loads afresh.
    state.browseMovieCopy =
        state.browseMovieCopy != QStringLiteral("zpjj1") ? QStringLiteral("zpjj1") : QStringLiteral("zpjj2");
    return state.workDir + workfiles::BrowseDir + u'/' + state.browseMovieCopy + QStringLiteral(".swf");
}

std::optional<int> PictureRequest(const QString& command) {
    // Only 1 to 15 match; "tupian=0", "tupian=16" or anything with extra text yields nothing.
    static const QRegularExpression pattern(QStringLiteral("^tupian=([1-9]|1[0-5])$"));
    const QRegularExpressionMatch match = pattern.match(command);
    if (!match.hasMatch()) return std::nullopt;
    return match.captured(1).toInt();
}

}  // namespace album
