// Records of the After Effects input/output (AEIO) interface that an output module uses: the
// module description, the table of callbacks, the frame record, the output spec's
// labels and the texts the host shows.
//
// Written for this project. Member names and order follow the host's public SDK guide where it
// documents them (module description, function-block table, frame record); text sizes, the file
// kind and the field label are laid out here, as the guide gives no layout for them.
#pragma once

#include "AEHostTypes.h"

extern "C" {

// What every AEIO callback receives first.
struct AEIO_BasicData {
    SPBasicSuite* pica_basicP;
    A_long aegp_plug_id;
    AEGP_IORefcon aegp_refconPV;
};
typedef AEIO_BasicData AEIO_InData;

typedef struct AEIO_OutSpecOpaque* AEIO_OutSpecH;
typedef AEGP_MemHandle AEIO_Handle;

typedef A_long AEIO_ModuleSignature;
typedef A_long AEIO_SupportedDepthFlags;
typedef A_long AEIO_LabelFlags;
typedef A_long AEIO_IdleFlags;
typedef A_long AEIO_MarkerType;

constexpr int AEIO_MAX_MODULE_NAME_LEN = 31;
constexpr int AEIO_MAX_TYPE_NAME_LEN = 31;
constexpr int AEIO_MAX_MESSAGE_LEN = 127;

// Texts the host shows for an output module: a name, a type and a longer sub-type.
struct AEIO_Verbiage {
    A_char name[AEIO_MAX_MODULE_NAME_LEN + 1];
    A_char type[AEIO_MAX_TYPE_NAME_LEN + 1];
    A_char sub_type[AEIO_MAX_MESSAGE_LEN + 1];
};

// How the output's alpha channel is to be read.
enum : A_long {
    AEIO_Alpha_PREMUL = 1 << 0,
    AEIO_Alpha_INVERTED = 1 << 1,
};
enum : A_char {
    AEIO_Alpha_STRAIGHT = 0,
    AEIO_Alpha_PREMULTIPLIED = 1,
    AEIO_Alpha_IGNORE = 2,
    AEIO_Alpha_NONE = 3,
};
struct AEIO_AlphaLabel {
    A_short version;
    A_long flags;
    A_u_char red;
    A_u_char green;
    A_u_char blue;
    A_char alpha;
};

// Field rendering of the output.
enum : A_u_short {
    FIEL_Type_FRAME_RENDERED = 0,
    FIEL_Type_INTERLACED = 1,
    FIEL_Type_HALF_HEIGHT = 2,
    FIEL_Type_FIELD_DOUBLED = 3,
};
enum : A_u_short {
    FIEL_Order_UPPER_FIRST = 0,
    FIEL_Order_LOWER_FIRST = 1,
};
struct FIEL_Label {
    A_u_long signature;
    A_short version;
    A_u_short type;
    A_u_short order;
    A_u_long reserved;
};

// Sound of the output.
typedef A_long AEIO_SndEncoding;
typedef A_long AEIO_SndSampleSize;
typedef A_long AEIO_SndChannels;
enum : A_long {
    AEIO_E_UNSIGNED_PCM = 1,
    AEIO_E_SIGNED_PCM = 2,
    AEIO_E_SIGNED_FLOAT = 3,
    AEIO_SS_1 = 1,
    AEIO_SS_2 = 2,
    AEIO_SS_4 = 4,
    AEIO_SndChannels_MONO = 1,
    AEIO_SndChannels_STEREO = 2,
};

// A file kind: a four-character type and creator, or an extension with its lead character.
union AEIO_FileKind {
    struct {
        A_u_long type;
        A_u_long creator;
    } mac;
    struct {
        A_char lead;
        A_char extension[7];
    } ext;
};

// The description an AEIO module registers; members in the guide's order.
struct AEIO_ModuleInfo {
    AEIO_ModuleSignature sig;
    A_char name[AEIO_MAX_MODULE_NAME_LEN + 1];
    A_long flags;
    A_long flags2;
    A_long max_width;
    A_long max_height;
    A_short num_filetypes;
    A_short num_extensions;
    A_short num_clips;
    AEIO_FileKind create_kind;
    AEIO_FileKind create_ext;
    AEIO_FileKind read_kinds[16];
    A_short num_aux_extensionsS;
    AEIO_FileKind aux_ext[16];
};

// Frame record. The host's record carries reserved members besides these, left out here.
enum : A_long {
    PF_WorldFlag_DEEP = 1 << 0,  // 16 bits per channel
    PF_WorldFlag_WRITEABLE = 1 << 1,
};
struct PF_RationalScale {
    A_long num;
    A_u_long den;
};
struct PF_LayerDef {
    A_long world_flags;
    void* data;  // A, R, G, B per pixel, 8 or 16 bits per channel
    A_long rowbytes;
    A_long width;
    A_long height;
    A_LRect extent_hint;
    PF_RationalScale pix_aspect_ratio;
    void* platform_ref;
    A_long dephault;
};
typedef PF_LayerDef PF_EffectWorld;

struct AEIO_InterruptFuncs {
    void* refcon;
    A_Err (*abort0)(void* refcon);
    A_Err (*progress0)(void* refcon, A_long count, A_long total);
};

// Output-side callbacks, with the host's signatures.
typedef A_Err (*AEIO_InitOutputSpecFunc)(AEIO_BasicData*, AEIO_OutSpecH, A_Boolean* userInteracted);
typedef A_Err (*AEIO_GetFlatOutputOptionsFunc)(AEIO_BasicData*, AEIO_OutSpecH, AEIO_Handle* flat);
typedef A_Err (*AEIO_DisposeOutputOptionsFunc)(AEIO_BasicData*, void* options);
typedef A_Err (*AEIO_UserOptionsDialogFunc)(AEIO_BasicData*, AEIO_OutSpecH,
                                            const PF_EffectWorld* sample,
                                            A_Boolean* userInteracted);
typedef A_Err (*AEIO_GetOutputInfoFunc)(AEIO_BasicData*, AEIO_OutSpecH, AEIO_Verbiage*);
typedef A_Err (*AEIO_OutputInfoChangedFunc)(AEIO_BasicData*, AEIO_OutSpecH);
typedef A_Err (*AEIO_SetOutputFileFunc)(AEIO_BasicData*, AEIO_OutSpecH, const A_UTF16Char* path);
typedef A_Err (*AEIO_StartAddingFunc)(AEIO_BasicData*, AEIO_OutSpecH, A_long flags);
typedef A_Err (*AEIO_AddFrameFunc)(AEIO_BasicData*, AEIO_OutSpecH, A_long frameIndex, A_long frames,
                                   const PF_EffectWorld* frame, const A_LPoint* origin,
                                   A_Boolean dialogShown, AEIO_InterruptFuncs* interrupt);
typedef A_Err (*AEIO_EndAddingFunc)(AEIO_BasicData*, AEIO_OutSpecH, A_long flags);
typedef A_Err (*AEIO_WriteLabelsFunc)(AEIO_BasicData*, AEIO_OutSpecH, AEIO_LabelFlags* written);
typedef A_Err (*AEIO_GetSizesFunc)(AEIO_BasicData*, AEIO_OutSpecH, A_u_longlong* freeSpace,
                                   A_u_longlong* fileSize);
typedef A_Err (*AEIO_FlushFunc)(AEIO_BasicData*, AEIO_OutSpecH);
typedef A_Err (*AEIO_AddSoundChunkFunc)(AEIO_BasicData*, AEIO_OutSpecH, const A_Time* start,
                                        A_u_long samples, const void* data);
typedef A_Err (*AEIO_IdleFunc)(AEIO_BasicData*, AEIO_ModuleSignature, AEIO_IdleFlags*);
typedef A_Err (*AEIO_GetDepthsFunc)(AEIO_BasicData*, AEIO_OutSpecH, AEIO_SupportedDepthFlags*);
typedef A_Err (*AEIO_GetOutputSuffixFunc)(AEIO_BasicData*, AEIO_OutSpecH, A_UTF16Char* suffix);
typedef A_Err (*AEIO_SetUserDataFunc)(AEIO_BasicData*, AEIO_OutSpecH, A_u_long type, A_u_long index,
                                      const AEIO_Handle data);
typedef A_Err (*AEIO_AddMarkerFunc)(AEIO_BasicData*, AEIO_OutSpecH, A_long frameIndex,
                                    AEIO_MarkerType type, void* markerData,
                                    AEIO_InterruptFuncs* interrupt);
// Entries an output module leaves null (input side and later additions).
typedef void (*AEIO_UnusedFunc)(void);

// The callback table, in the order of the guide's function-block table.
struct AEIO_FunctionBlock4 {
    AEIO_UnusedFunc AEIO_InitInSpecFromFile;
    AEIO_UnusedFunc AEIO_InitInSpecInteractive;
    AEIO_UnusedFunc AEIO_DisposeInSpec;
    AEIO_UnusedFunc AEIO_FlattenOptions;
    AEIO_UnusedFunc AEIO_InflateOptions;
    AEIO_UnusedFunc AEIO_SynchInSpec;
    AEIO_UnusedFunc AEIO_GetActiveExtent;
    AEIO_UnusedFunc AEIO_GetInSpecInfo;
    AEIO_UnusedFunc AEIO_DrawSparseFrame;
    AEIO_UnusedFunc AEIO_GetDimensions;
    AEIO_UnusedFunc AEIO_GetDuration;
    AEIO_UnusedFunc AEIO_GetTime;
    AEIO_UnusedFunc AEIO_GetSound;
    AEIO_UnusedFunc AEIO_InqNextFrameTime;
    AEIO_InitOutputSpecFunc AEIO_InitOutputSpec;
    AEIO_GetFlatOutputOptionsFunc AEIO_GetFlatOutputOptions;
    AEIO_DisposeOutputOptionsFunc AEIO_DisposeOutputOptions;
    AEIO_UserOptionsDialogFunc AEIO_UserOptionsDialog;
    AEIO_GetOutputInfoFunc AEIO_GetOutputInfo;
    AEIO_OutputInfoChangedFunc AEIO_OutputInfoChanged;
    AEIO_SetOutputFileFunc AEIO_SetOutputFile;
    AEIO_StartAddingFunc AEIO_StartAdding;
    AEIO_AddFrameFunc AEIO_AddFrame;
    AEIO_EndAddingFunc AEIO_EndAdding;
    AEIO_UnusedFunc AEIO_OutputFrame;
    AEIO_WriteLabelsFunc AEIO_WriteLabels;
    AEIO_GetSizesFunc AEIO_GetSizes;
    AEIO_FlushFunc AEIO_Flush;
    AEIO_AddSoundChunkFunc AEIO_AddSoundChunk;
    AEIO_IdleFunc AEIO_Idle;
    AEIO_GetDepthsFunc AEIO_GetDepths;
    AEIO_GetOutputSuffixFunc AEIO_GetOutputSuffix;
    AEIO_UnusedFunc AEIO_SeqOptionsDlg;
    AEIO_UnusedFunc AEIO_GetNumAuxChannels;
    AEIO_UnusedFunc AEIO_GetAuxChannelDesc;
    AEIO_UnusedFunc AEIO_DrawAuxChannel;
    AEIO_UnusedFunc AEIO_FreeAuxChannel;
    AEIO_UnusedFunc AEIO_NumAuxFiles;
    AEIO_UnusedFunc AEIO_GetNthAuxFileSpec;
    AEIO_UnusedFunc AEIO_CloseSourceFiles;
    AEIO_UnusedFunc AEIO_CountUserData;
    AEIO_SetUserDataFunc AEIO_SetUserData;
    AEIO_UnusedFunc AEIO_GetUserData;
    AEIO_AddMarkerFunc AEIO_AddMarker;
    AEIO_UnusedFunc AEIO_VerifyFileImportable;
    AEIO_UnusedFunc AEIO_UserAudioOptionsDialog;
    AEIO_UnusedFunc AEIO_AddMarker2;
    AEIO_UnusedFunc AEIO_AddMarker3;
    AEIO_UnusedFunc AEIO_GetMimeType;
};

}  // extern "C"
