# Imported targets for wxWidgets from wx-config:
#   wx::base  - the toolkit-free base library (what term/ may use)
#   wx::gui   - core, html, xml and net on top of base
find_program(WX_CONFIG NAMES wx-config wx-config-gtk3 REQUIRED)

function(_zv_wx_target target libs)
  execute_process(COMMAND ${WX_CONFIG} --cxxflags ${libs}
                  OUTPUT_VARIABLE _cflags OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND ${WX_CONFIG} --libs ${libs}
                  OUTPUT_VARIABLE _libs OUTPUT_STRIP_TRAILING_WHITESPACE)
  separate_arguments(_cflags UNIX_COMMAND "${_cflags}")
  separate_arguments(_libs UNIX_COMMAND "${_libs}")
  set(_defs "")
  set(_incs "")
  set(_opts "")
  foreach(f ${_cflags})
    if(f STREQUAL "-DwxUSE_GUI=0")
      # Dropped: base-only and GUI libraries meet in one program and must
      # see the same headers. Layering is enforced by what each one links.
    elseif(f MATCHES "^-D(.*)")
      list(APPEND _defs "${CMAKE_MATCH_1}")
    elseif(f MATCHES "^-I(.*)")
      list(APPEND _incs "${CMAKE_MATCH_1}")
    else()
      list(APPEND _opts "${f}")
    endif()
  endforeach()
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES
    INTERFACE_COMPILE_DEFINITIONS "${_defs}"
    INTERFACE_INCLUDE_DIRECTORIES "${_incs}"
    INTERFACE_COMPILE_OPTIONS "${_opts}"
    INTERFACE_LINK_LIBRARIES "${_libs}")
endfunction()

_zv_wx_target(wx::base "base")
_zv_wx_target(wx::gui "core,html,xml,net,base")
