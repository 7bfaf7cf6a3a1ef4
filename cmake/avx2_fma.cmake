# Compile options for code built for AVX2 + FMA beside the baseline build, for callers that pick
# between the two at run time.
#
# GCC on Win64 does not align the stack slots of 32-byte vectors (GCC bug 54412); having the
# assembler emit unaligned moves for them keeps spilled vectors from faulting there.
set(VORLIX_AVX2_FMA_OPTIONS -mavx2 -mfma)
if(WIN32)
  list(APPEND VORLIX_AVX2_FMA_OPTIONS -Wa,-muse-unaligned-vector-move)
endif()

function(vorlix_avx2_fma target)
  target_compile_options(${target} PRIVATE ${VORLIX_AVX2_FMA_OPTIONS})
endfunction()

# One source built twice, as the object libraries <prefix>_baseline and <prefix>_avx2_fma; the
# macro LANE_KERNELS names the build (baseline, avx2_fma), so the source can keep the two apart.
function(vorlix_lane_kernel_objects prefix source)
  foreach(build baseline avx2_fma)
    add_library(${prefix}_${build} OBJECT ${source})
    target_compile_definitions(${prefix}_${build} PRIVATE LANE_KERNELS=${build})
    target_include_directories(${prefix}_${build} PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${prefix}_${build} PRIVATE vorlix_warnings)
  endforeach()
  vorlix_avx2_fma(${prefix}_avx2_fma)
endfunction()
