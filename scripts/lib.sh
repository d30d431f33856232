# Shared by the scripts: the one place that decides the build folder.
#   BUILD_DIR overrides; SANITIZE=1 builds into build-sanitize/.
m4_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
m4_build_dir() {
  if [ -n "${BUILD_DIR:-}" ]; then
    echo "$BUILD_DIR"
  elif [ -n "${SANITIZE:-}" ]; then
    echo "$m4_root/build-sanitize"
  else
    echo "$m4_root/build"
  fi
}
