# Writes the page's service worker with the build's name in it: a digest of the files it
# keeps, so that any change to one of them is a new build to the browser.
# -DSOURCE=service_worker.js -DOUTPUT=sw.js -DFILES=a;b;c
set(digests "")
foreach(file ${FILES})
  file(SHA256 ${file} digest)
  string(APPEND digests "${digest}\n")
endforeach()
string(SHA256 id "${digests}")
string(SUBSTRING ${id} 0 16 TESS_WEB_BUILD_ID)
configure_file(${SOURCE} ${OUTPUT} @ONLY)
