// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// FFmpeg's libraries, opened when the program first needs them rather than when it starts.
// Together with the hundred or so libraries they bring in, they take longer to load than the
// rest of the program takes to show its window or to list the kept compressor catalogue; a start
// that does neither pays nothing for them.
//
// Every FFmpeg function the program calls is reached through Ffmpeg(): the first call opens the
// libraries of the major versions this program was built against (libavcodec.so.59, ...) and
// takes each function from them. The lists below are the one place that names them.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/cpu.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <string>
#include <vector>

#define REELKIN_AVUTIL_FUNCTIONS(F)                                                           \
    F(avutil_version) F(av_version_info) F(av_log_set_callback) F(av_get_cpu_flags)           \
    F(av_cpu_count) F(av_malloc) F(av_freep) F(av_buffer_create) F(av_frame_alloc)            \
    F(av_frame_free) F(av_frame_ref) F(av_frame_unref) F(av_frame_get_buffer)                 \
    F(av_frame_is_writable) F(av_frame_clone) F(av_image_copy_plane)                          \
    F(av_image_fill_black) F(av_pix_fmt_desc_get) F(av_opt_set_int) F(av_dict_set)            \
    F(av_dict_parse_string) F(av_dict_free) F(av_mul_q) F(av_reduce) F(av_rescale_q)          \
    F(av_channel_layout_default) F(av_channel_layout_uninit) F(av_samples_alloc)             \
    F(av_strerror)

#define REELKIN_AVCODEC_FUNCTIONS(F)                                                          \
    F(avcodec_version) F(avcodec_configuration) F(av_codec_iterate) F(av_codec_is_encoder)    \
    F(avcodec_find_encoder_by_name) F(avcodec_find_decoder)                                   \
    F(avcodec_find_best_pix_fmt_of_list) F(avcodec_alloc_context3) F(avcodec_free_context)    \
    F(avcodec_open2) F(avcodec_is_open) F(avcodec_send_frame) F(avcodec_receive_packet)       \
    F(avcodec_send_packet) F(avcodec_receive_frame) F(avcodec_parameters_alloc)               \
    F(avcodec_parameters_free) F(avcodec_parameters_from_context)                             \
    F(avcodec_parameters_to_context) F(avcodec_parameters_copy) F(av_packet_alloc) F(av_packet_free) F(av_packet_unref)  \
    F(av_packet_clone) F(av_packet_rescale_ts) F(avcodec_get_name)                           \
    F(avcodec_flush_buffers) F(av_new_packet)

#define REELKIN_AVFORMAT_FUNCTIONS(F)                                                         \
    F(avformat_version) F(avformat_get_riff_video_tags) F(av_codec_get_tag) F(av_codec_get_id) \
    F(avformat_alloc_output_context2) F(avformat_free_context) F(avformat_new_stream)          \
    F(avformat_write_header) F(av_write_frame) F(av_write_trailer) F(avio_alloc_context)       \
    F(avio_context_free) F(avio_flush) F(avio_seek) F(avformat_alloc_context)                \
    F(avformat_open_input) F(avformat_find_stream_info) F(avformat_close_input)              \
    F(av_find_best_stream) F(av_read_frame)

#define REELKIN_SWSCALE_FUNCTIONS(F)                                                          \
    F(swscale_version) F(sws_isSupportedOutput) F(sws_alloc_context) F(sws_init_context)      \
    F(sws_scale_frame) F(sws_freeContext)

#define REELKIN_SWRESAMPLE_FUNCTIONS(F)                                                       \
    F(swresample_version) F(swr_alloc_set_opts2) F(swr_init) F(swr_convert) F(swr_free)       \
    F(swr_get_delay)

namespace platform::vfw {

struct FfmpegLibraries {
#define REELKIN_FFMPEG_POINTER(name) decltype(&::name) name = nullptr;
    REELKIN_AVUTIL_FUNCTIONS(REELKIN_FFMPEG_POINTER)
    REELKIN_AVCODEC_FUNCTIONS(REELKIN_FFMPEG_POINTER)
    REELKIN_AVFORMAT_FUNCTIONS(REELKIN_FFMPEG_POINTER)
    REELKIN_SWSCALE_FUNCTIONS(REELKIN_FFMPEG_POINTER)
    REELKIN_SWRESAMPLE_FUNCTIONS(REELKIN_FFMPEG_POINTER)
#undef REELKIN_FFMPEG_POINTER
};

// The libraries, opened on the first call (by one thread; others wait for it); null where this
// machine has none, or older ones than this program was built for, and `*reason` (when given)
// then names the library and says why ("FFmpeg's libavutil.so.57 cannot be used: ..."). The
// ways into FFmpeg (opening an AVI file, probing the encoders) ask here first, so that a
// program without FFmpeg reports it as a failure of what was asked and goes on.
const FfmpegLibraries* OpenFfmpeg(std::string* reason = nullptr);

// The libraries, for code reached only once OpenFfmpeg has given them. Should they be missing
// after all, the program says why on its error output and ends with status 127, as it would
// have had they been linked.
const FfmpegLibraries& Ffmpeg();

// The files the libraries were opened from, as the dynamic loader found them (opening them);
// none where they cannot be opened.
std::vector<std::string> FfmpegFiles();

}  // namespace platform::vfw
