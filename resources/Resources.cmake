# The resource bundle: fonts made from Debian's Noto faces, our artwork and the translation
# catalogues compiled by lrelease. Every file is laid out in the build tree and listed in a
# generated .qrc, so the bundle paths (":/font/fn.ttf", ":/qm/English", ...) stay fixed.
set(_res_dir ${CMAKE_BINARY_DIR}/resources)
set(_noto /usr/share/fonts/truetype/noto)
set(_dejavu /usr/share/fonts/truetype/dejavu)
set(_py /usr/bin/python3)
file(MAKE_DIRECTORY ${_res_dir})

add_custom_command(OUTPUT ${_res_dir}/fn.ttf
  COMMAND ${_py} ${CMAKE_SOURCE_DIR}/resources/make_fonts.py ${_noto}/NotoSansArabicUI-Regular.ttf
          ${_noto}/NotoSans-Regular.ttf ${_dejavu}/DejaVuSans.ttf ${_res_dir}/fn.ttf Regular 400
  DEPENDS ${CMAKE_SOURCE_DIR}/resources/make_fonts.py)
add_custom_command(OUTPUT ${_res_dir}/fb.ttf
  COMMAND ${_py} ${CMAKE_SOURCE_DIR}/resources/make_fonts.py ${_noto}/NotoSansArabicUI-Bold.ttf
          ${_noto}/NotoSans-Bold.ttf ${_dejavu}/DejaVuSans-Bold.ttf ${_res_dir}/fb.ttf Bold 700
  DEPENDS ${CMAKE_SOURCE_DIR}/resources/make_fonts.py)

set(TARNEL_LANGS Arabic English Farsi Kurdi)
set(_ts)
foreach(lang ${TARNEL_LANGS})
  list(APPEND _ts ${CMAKE_SOURCE_DIR}/resources/i18n/${lang}.ts)
endforeach()
set_source_files_properties(${_ts} PROPERTIES OUTPUT_LOCATION ${_res_dir})
qt5_add_translation(_qm ${_ts})

set(_entries
  "    <file alias=\"font/fn.ttf\">${_res_dir}/fn.ttf</file>\n"
  "    <file alias=\"font/fb.ttf\">${_res_dir}/fb.ttf</file>\n"
  "    <file alias=\"skin/icon\">${CMAKE_SOURCE_DIR}/resources/skin/icon.svg</file>\n"
  "    <file alias=\"skin/logo\">${CMAKE_SOURCE_DIR}/resources/skin/logo.svg</file>\n"
  "    <file alias=\"skin/style\">${CMAKE_SOURCE_DIR}/resources/skin/style.qss</file>\n")
foreach(lang ${TARNEL_LANGS})
  list(APPEND _entries "    <file alias=\"qm/${lang}\">${_res_dir}/${lang}.qm</file>\n")
endforeach()
file(GLOB _imgs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/img/*)
foreach(img ${_imgs})
  get_filename_component(n ${img} NAME)
  list(APPEND _entries "    <file alias=\"img/${n}\">${img}</file>\n")
endforeach()
string(CONCAT _body ${_entries})
file(CONFIGURE OUTPUT ${_res_dir}/tarnel.qrc
  CONTENT "<RCC>\n  <qresource prefix=\"/\">\n${_body}  </qresource>\n</RCC>\n")

set(TARNEL_RESOURCES ${_res_dir}/qrc_tarnel.cpp)
add_custom_command(OUTPUT ${TARNEL_RESOURCES}
  COMMAND Qt5::rcc --name tarnel --output ${TARNEL_RESOURCES} ${_res_dir}/tarnel.qrc
  DEPENDS ${_res_dir}/tarnel.qrc ${_res_dir}/fn.ttf ${_res_dir}/fb.ttf ${_qm} ${_imgs}
          ${CMAKE_SOURCE_DIR}/resources/skin/icon.svg ${CMAKE_SOURCE_DIR}/resources/skin/logo.svg
          ${CMAKE_SOURCE_DIR}/resources/skin/style.qss)
set_source_files_properties(${TARNEL_RESOURCES} PROPERTIES SKIP_AUTOMOC ON SKIP_AUTOGEN ON)
