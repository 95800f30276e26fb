# Sourced by run.sh (and its test): what `./run.sh ARGS...` does, decided from the arguments and the
# environment alone, so the choice can be checked without a build or a display.

# velmor_run_mode ARGS...: prints "cli" when the first argument is a velmor-cli command word (it then
# runs as it is), "window" when a display is named, "no-display" when none is.
velmor_run_mode() {
  case "${1-}" in
    list | set-time | touch | help | --help | -h | --version)
      echo cli
      return
      ;;
  esac
  if [ -n "${DISPLAY-}" ] || [ -n "${WAYLAND_DISPLAY-}" ]; then
    echo window
  else
    echo no-display
  fi
}

# velmor_display_failed LOG: true when the window's standard error says Qt could not reach the display
# (no server answering at DISPLAY, or no platform plugin that can start).
velmor_display_failed() {
  grep -qiE 'could not connect to display|could not load the Qt platform plugin|no Qt platform plugin could be initialized|failed to create wl_display' "$1"
}
