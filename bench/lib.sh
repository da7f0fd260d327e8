# Shared by the benchmark scripts: CPU readings of a process and a display for the window.
# The caller defines the array cleanup_pids (processes to end on exit).

# user + system time of a process, all its threads, in clock ticks (fields 14 and 15).
cpu_ticks() {
  local stat
  stat=$(<"/proc/$1/stat")
  stat=${stat##*) }  # the fields after the command name
  read -r -a fields <<<"$stat"
  echo $((fields[11] + fields[12]))
}

# Installs a Debian package when its command is missing (quietly; the caller copes without).
need_command() {
  local command=$1 package=$2
  command -v "$command" >/dev/null 2>&1 && return 0
  local sudo=""
  [ "$(id -u)" = 0 ] || sudo=sudo
  echo "bench: installing $package" >&2
  { $sudo apt-get update -qq && $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$package"; } \
    >/dev/null 2>&1 || true
  command -v "$command" >/dev/null 2>&1
}

# A virtual X display for the window (Xvfb, installed when missing), else SDL's offscreen
# driver; sound on SDL's dummy driver. Sets $video to say which.
video_setup() {
  if need_command Xvfb xvfb; then
    local display
    for display in $(seq 90 120); do
      [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ] || break
    done
    # -noreset: a desktop X server does not reset when its last client leaves, and a reset
    # would hold up the next run of a repeated measurement.
    Xvfb ":$display" -screen 0 1600x1200x24 -nolisten tcp -noreset >/dev/null 2>&1 &
    cleanup_pids+=($!)
    for _ in $(seq 50); do
      [ -e "/tmp/.X11-unix/X$display" ] && break
      sleep 0.1
    done
    export DISPLAY=":$display"
    export SDL_VIDEODRIVER=x11
    video="Xvfb (SDL x11 driver)"
  else
    export SDL_VIDEODRIVER=offscreen
    video="SDL offscreen driver (no Xvfb)"
  fi
  export SDL_AUDIODRIVER=dummy
}

# Time on the CPU of all the live threads of a process, in nanoseconds (finer than the ticks).
cpu_nanoseconds() {
  local total=0 run rest task
  for task in /proc/"$1"/task/*/schedstat; do
    read -r run rest <"$task" 2>/dev/null || continue
    total=$((total + run))
  done
  echo "$total"
}
