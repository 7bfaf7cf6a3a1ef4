# nlohmann-json (header-only) for the Windows build: the build machine's headers, staged alone so
# that no other host header lands on the cross compiler's include path.
set(_vorlix_json_stage ${CMAKE_BINARY_DIR}/cross-include)
if(NOT EXISTS ${_vorlix_json_stage}/nlohmann/json.hpp)
  file(MAKE_DIRECTORY ${_vorlix_json_stage})
  file(CREATE_LINK /usr/include/nlohmann ${_vorlix_json_stage}/nlohmann SYMBOLIC)
endif()
if(NOT TARGET nlohmann_json::nlohmann_json)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES ${_vorlix_json_stage})
endif()
set(nlohmann_json_FOUND TRUE)
