# The licences of the libraries Telvora uses, for the about page: each package's Debian copyright
# file and version, copied into the build folder at configure time and embedded under
# qrc:/licenses. Nothing is downloaded; a package that is not installed is left out.
set(TELVORA_LICENSED_PACKAGES
  "qt-base|Qt 6 Base (Core, GUI, Network, D-Bus, OpenGL)|libqt6core6"
  "qt-declarative|Qt 6 QML and Qt Quick (Controls, Dialogs)|libqt6qml6"
  "qt-svg|Qt 6 SVG|libqt6svg6"
  "qt-5compat|Qt 6 5Compat graphical effects|libqt6core5compat6"
  "qtkeychain|QtKeychain|libqt6keychain1"
  "libsecret|libsecret|libsecret-1-0"
  "libmpv|libmpv|libmpv2"
  "ffmpeg|FFmpeg (libavcodec, libavformat, libavutil)|libavcodec59"
  "libass|libass|libass9"
  "simdjson|simdjson|libsimdjson14"
  "inter|Inter typeface|fonts-inter")

set(licenses_dir "${CMAKE_CURRENT_BINARY_DIR}/licenses")
file(MAKE_DIRECTORY "${licenses_dir}")
set(licenses_index "")
set(licenses_files "")
foreach(entry IN LISTS TELVORA_LICENSED_PACKAGES)
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 key)
  list(GET fields 1 title)
  list(GET fields 2 package)
  set(copyright "/usr/share/doc/${package}/copyright")
  execute_process(COMMAND dpkg-query -W -f=\${Version} ${package}
                  OUTPUT_VARIABLE version RESULT_VARIABLE dpkg_result ERROR_QUIET)
  if(NOT EXISTS "${copyright}" OR NOT dpkg_result EQUAL 0)
    message(STATUS "Licence of ${package} not found; the about page leaves it out")
    continue()
  endif()
  file(READ "${copyright}" text)
  # The licence of the package as a whole: the first one after "Files: *".
  set(license "")
  string(FIND "${text}" "Files: *" whole)
  if(whole GREATER_EQUAL 0)
    string(SUBSTRING "${text}" ${whole} -1 rest)
    string(REGEX MATCH "\nLicense: ([^\n]*)" found "${rest}")
    set(license "${CMAKE_MATCH_1}")
  endif()
  configure_file("${copyright}" "${licenses_dir}/${key}.txt" COPYONLY)
  string(APPEND licenses_index "${key}\t${title}\t${version}\t${license}\n")
  list(APPEND licenses_files "${licenses_dir}/${key}.txt")
endforeach()

execute_process(COMMAND git rev-list --count HEAD WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
                OUTPUT_VARIABLE build_number OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT build_number)
  set(build_number "0")
endif()
file(WRITE "${licenses_dir}/index.tsv" "${licenses_index}")
file(WRITE "${licenses_dir}/build.txt" "${build_number}")
qt_add_resources(telvora "telvora_licenses" PREFIX "/licenses" BASE "${licenses_dir}"
  FILES "${licenses_dir}/index.tsv" "${licenses_dir}/build.txt" ${licenses_files})
