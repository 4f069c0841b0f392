// Window ids of the codec settings dialog. Every id of a control or row label doubles as the key of
// its hover help, and the dialog script addresses controls by them. They sit beside the option and
// settings tables, whose rows name the control that edits each option and setting.
#pragma once

enum DialogId : int {
    // Encoding page
    ID_TRADEOFF_LABEL = 1001,
    ID_QUALITY_RADIO = 1002,
    ID_BITRATE_RADIO = 1003,
    ID_FILESIZE_RADIO = 1004,
    ID_CODEC_LABEL = 1005,
    ID_CODEC_CHOICE = 1006,
    ID_QUALITY_LABEL = 1007,
    ID_QUALITY_SLIDER = 1008,
    ID_BITRATE_SLIDER = 1009,   // also the "BitRate" label
    ID_FILESIZE_SLIDER = 1011,  // also the "FileSize" label
    ID_SPEED_LABEL = 1013,
    ID_SPEED_SLIDER = 1014,
    ID_ALPHA_DEPTH_LABEL = 1015,
    ID_ALPHA8_RADIO = 1016,
    ID_ALPHA16_RADIO = 1017,
    ID_STREAMING_LABEL = 1022,
    ID_FAST_START_CHECK = 1023,
    ID_COLORS_LABEL = 1024,
    ID_BIT_DEPTH_CHOICE = 1025,
    ID_COLOR_RANGE_CHOICE = 1026,
    ID_CHROMA_CHOICE = 1027,
    ID_MISC_LABEL = 1028,
    ID_PROFILE_CHOICE = 1029,
    ID_TUNE_CHOICE = 1030,
    ID_GOP_LABEL = 1031,
    ID_GOP_SLIDER = 1032,
    ID_COMPRESSION_LABEL = 1033,
    ID_DISABLE_SNAPPY_CHECK = 1034,
    ID_CHUNKS_LABEL = 1035,
    ID_CHUNKS_SLIDER = 1036,
    ID_AUDIO_CODEC_LABEL = 1037,
    ID_AUDIO_AUTO_RADIO = 1038,
    ID_AUDIO_AAC_RADIO = 1039,
    ID_AUDIO_WAVE_RADIO = 1040,
    ID_AUDIO_BITRATE_LABEL = 1042,
    ID_AUDIO_BITRATE_SLIDER = 1043,
    ID_VR_LABEL = 1044,
    ID_VR_CHOICE = 1045,
    ID_HAP_ALGORITHM_LABEL = 1046,
    ID_HAP_ALGORITHM_CHOICE = 1047,
    ID_GIF_DOWNSCALE_LABEL = 1048,
    ID_GIF_DOWNSCALE_SLIDER = 1049,
    ID_GIF_QUALITY_LABEL = 1050,
    ID_GIF_QUALITY_SLIDER = 1051,
    ID_MULTI_RENDER_CHECK = 1073,  // also the "Workflow" row label
    ID_UNIQUE_MARKERS_CHECK = 1097,
    ID_UNIQUE_MARKERS_LABEL = 1098,

    // Settings page
    ID_WORKFLOW_SECTION = 1062,
    ID_OPEN_DIR_CHECK = 1063,
    ID_WRITE_LOG_CHECK = 1064,
    ID_DEBUG_SECTION = 1066,
    ID_AVX512_CHECK = 1067,
    ID_FILENAME_SECTION = 1069,
    ID_APPEND_OPTIONS_CHECK = 1070,
    ID_TIMECODE_CHECK = 1071,
    ID_XMP_CHECK = 1072,

    // The help text control itself
    ID_HELP_TEXT = 1075,
};

// Help ids that name no window: the pointer is near no control, and no pointer position was read.
constexpr int kHelpIdNearNothing = 1;
constexpr int kHelpIdNoPointer = -1;
