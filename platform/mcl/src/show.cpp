// Drawing an output frame into a Qt paint device.

#include "internal.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>

extern "C" {
#include <libswscale/swscale.h>
}

#include <algorithm>

using namespace mcl;

// Draws the image of a handle into a rectangle of a Qt paint device, either stretched over it or
// letterboxed in black with its display shape kept.
extern "C" int32_t MclImgShowInRect(int32_t handle, void* paintDevice, int32_t left, int32_t top, int32_t width,
                                    int32_t height, int32_t flags) {
    auto image = images.get(handle);
    if (!image || !image->frame) return recordError(MCL_EINVAL, "unknown image");
    // flags must be exactly one of the two drawing modes, not a mix.
    if (!paintDevice || width <= 0 || height <= 0 || (flags != MCL_SHOW_STRETCH && flags != MCL_SHOW_KEEP_ASPECT))
        return recordError(MCL_EINVAL, "bad drawing arguments");
    const AVFrame* frame = image->frame;

    int x = 0, y = 0, w = width, h = height;
    if (flags == MCL_SHOW_KEEP_ASPECT) {
        const AVRational sar = frame->sample_aspect_ratio;
        // Display shape is width times pixel shape over height; a missing pixel shape counts as
        // square.
        const double display = frame->width * (sar.num > 0 && sar.den > 0 ? av_q2d(sar) : 1.0) / frame->height;
        // Example: 720 x 576 at 16/15 gives 1.333; a 400 x 200 box (2.0) is wider, so w = 267 and
        // x = 66.
        if (display > double(width) / height) h = std::max(1, static_cast<int>(width / display + 0.5));
        else w = std::max(1, static_cast<int>(height * display + 0.5));
        x = (width - w) / 2;
        y = (height - h) / 2;
    }

    // Scaled straight from the frame to the size drawn: the frame callback
    // usually draws a thumbnail, and this keeps that cheap.
    QImage picture(w, h, QImage::Format_RGB32);
    if (picture.isNull()) return recordError(MCL_ENOMEM, "out of memory");
    SwsContext* scaler = sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), w, h,
                                        AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!scaler) return recordError(MCL_EINVAL, "cannot convert the image");
    uint8_t* dst[4] = {picture.bits(), nullptr, nullptr, nullptr};
    int dstStride[4] = {static_cast<int>(picture.bytesPerLine()), 0, 0, 0};
    // The whole frame is converted as one slice, straight into the QImage's rows.
    sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, dst, dstStride);
    sws_freeContext(scaler);

    auto* device = static_cast<QPaintDevice*>(paintDevice);
    QPainter painter;
    if (!painter.begin(device)) return recordError(MCL_EINVAL, "cannot paint on the device");
    // Only the letterboxed mode leaves bands, so only it fills the box with black first.
    if (flags == MCL_SHOW_KEEP_ASPECT) painter.fillRect(left, top, width, height, Qt::black);
    painter.drawImage(left + x, top + y, picture);
    painter.end();
    return MCL_OK;
}
