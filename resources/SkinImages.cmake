# Pictures of the skin, the tray and the two programs, drawn from the .mvg sources in
# resources/images with ImageMagick and compiled into the platform library as Qt resources:
# ":/images/<name>.png", the program icons also as ":/images/<program>-<size>.png".
# Included by platform/CMakeLists.txt, so the pictures are made in the library's own folder.
find_program(MAGICK_CONVERT NAMES convert-im6.q16 convert REQUIRED)

set(_skin_image_src ${CMAKE_SOURCE_DIR}/resources/images)
set(_skin_image_out ${CMAKE_CURRENT_BINARY_DIR}/images)
file(MAKE_DIRECTORY ${_skin_image_out})
file(GLOB _skin_mvg CONFIGURE_DEPENDS ${_skin_image_src}/*.mvg)

set(_skin_png)
foreach(mvg ${_skin_mvg})
  get_filename_component(name ${mvg} NAME_WE)
  add_custom_command(OUTPUT ${_skin_image_out}/${name}.png
    COMMAND ${MAGICK_CONVERT} -background none mvg:${mvg} PNG32:${_skin_image_out}/${name}.png
    DEPENDS ${mvg} VERBATIM)
  list(APPEND _skin_png ${_skin_image_out}/${name}.png)
endforeach()

# The window manager and the tray ask for small icons: scaled down from the 64 px drawing.
foreach(program Lorvane Dremmit)
  foreach(size 16 22 32 48)
    add_custom_command(OUTPUT ${_skin_image_out}/${program}-${size}.png
      COMMAND ${MAGICK_CONVERT} ${_skin_image_out}/${program}.png -filter Lanczos
              -resize ${size}x${size} PNG32:${_skin_image_out}/${program}-${size}.png
      DEPENDS ${_skin_image_out}/${program}.png VERBATIM)
    list(APPEND _skin_png ${_skin_image_out}/${program}-${size}.png)
  endforeach()
endforeach()

qt_add_resources(platform skin_images PREFIX /images BASE ${_skin_image_out} FILES ${_skin_png})
