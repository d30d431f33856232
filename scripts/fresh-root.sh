# Sourced by fresh-check and package-check: a fresh minimal Debian 12 root for one check.
# The root is made once with debootstrap and kept as a tarball in the cache
# ($M4_FRESH_CACHE, else $XDG_CACHE_HOME/m4-fresh-check, else /var/cache/m4-fresh-check);
# each check unpacks it into a new folder under /var/tmp, mounts what a root needs, and the
# EXIT trap ends the root's processes, unmounts and removes the folder.
#   fresh_root_init NAME   (NAME prefixes the messages; needs root; sets the traps)
#   fresh_root_unpack      (makes the cached tarball first when there is none; sets $rootdir)
#   fresh_root_mount
#   fresh_root_run COMMAND (bash -c COMMAND inside the root as root, no input; its status)

fresh_root_init() {
  fr_name=$1
  fr_started=$SECONDS
  if [ "$(id -u)" -ne 0 ]; then
    echo "$fr_name: needs root (debootstrap, mount, chroot)" >&2
    exit 2
  fi
  fr_cache=${M4_FRESH_CACHE:-${XDG_CACHE_HOME:+$XDG_CACHE_HOME/m4-fresh-check}}
  fr_cache=${fr_cache:-/var/cache/m4-fresh-check}
  fr_tarball=$fr_cache/bookworm-minimal.tar.gz
  fr_mirror=$(fresh_root_host_uris | grep -E '/debian/?$' | head -1 || true)
  fr_mirror=${fr_mirror:-http://deb.debian.org/debian}
  fr_mirror=${fr_mirror%/}
  fr_security=$(fresh_root_host_uris | grep -E '/debian-security/?$' | head -1 || true)
  fr_security=${fr_security%/}
  work=""
  rootdir=""
  trap fresh_root_cleanup EXIT
  trap 'echo "$fr_name: interrupted" >&2; exit 130' INT
  trap 'exit 143' TERM
}

# The host's Debian mirrors (deb822 or one-line sources).
fresh_root_host_uris() {
  cat /etc/apt/sources.list.d/*.sources 2>/dev/null | sed -n 's/^URIs:[[:space:]]*//p' | tr ' ' '\n'
  cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null | awk '$1 == "deb" { for (i = 2; i <= NF; i++) if ($i ~ /:\/\//) { print $i; break } }'
}

fresh_root_elapsed() {
  local s=$(( SECONDS - fr_started ))
  printf '%dm%02ds' $((s / 60)) $((s % 60))
}

# Ends the processes whose root is the chroot, never any other.
fresh_root_end_processes() {
  local sig=$1 p r found=1
  for p in /proc/[0-9]*; do
    r=$(readlink "$p/root" 2>/dev/null) || continue
    if [ "$r" = "$rootdir" ] || [[ "$r" == "$rootdir"/* ]]; then
      kill "-$sig" "${p#/proc/}" 2>/dev/null && found=0
    fi
  done
  return $found
}

fresh_root_mounts_under() { awk -v w="$1/" 'index($2, w) == 1 { print $2 }' /proc/mounts; }

fresh_root_cleanup() {
  local status=$? m
  trap - EXIT INT TERM
  if [ -n "$rootdir" ]; then
    if fresh_root_end_processes TERM; then
      for _ in $(seq 50); do fresh_root_end_processes 0 || break; sleep 0.2; done
      fresh_root_end_processes KILL || true
      sleep 0.5
    fi
  fi
  if [ -n "$work" ]; then
    for m in $(fresh_root_mounts_under "$work" | tac); do
      umount "$m" 2>/dev/null || umount -l "$m" 2>/dev/null || echo "$fr_name: could not unmount $m" >&2
    done
    if [ -n "$(fresh_root_mounts_under "$work")" ]; then
      echo "$fr_name: something is still mounted under $work; left it in place" >&2
    else
      echo "$fr_name: removing $work"
      rm -rf --one-file-system "$work"
    fi
  fi
  exit "$status"
}

# The minimal root, made once.
fresh_root_make_tarball() {
  [ -s "$fr_tarball" ] && return 0
  if ! command -v debootstrap >/dev/null 2>&1; then
    echo "$fr_name: installing debootstrap"
    if ! { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
           --no-install-recommends debootstrap; } >/tmp/m4-fresh-root.$$.log 2>&1; then
      tail -20 /tmp/m4-fresh-root.$$.log >&2
      echo "$fr_name: could not install debootstrap" >&2
      exit 1
    fi
    rm -f /tmp/m4-fresh-root.$$.log
  fi
  mkdir -p "$fr_cache"
  work=$(cd "$(mktemp -d /var/tmp/m4-fresh-check.XXXXXX)" && pwd -P)
  rootdir=$work/root
  local include=()
  [[ $fr_mirror == https:* ]] && include=(--include=ca-certificates)
  echo "$fr_name: making a minimal Debian 12 root from $fr_mirror (log: $fr_cache/debootstrap.log)"
  if ! debootstrap --variant=minbase "${include[@]}" bookworm "$work/root" "$fr_mirror" >"$fr_cache/debootstrap.log" 2>&1; then
    tail -20 "$fr_cache/debootstrap.log" >&2
    echo "$fr_name: debootstrap failed (log: $fr_cache/debootstrap.log)" >&2
    exit 1
  fi
  rm -f "$work/root/etc/hostname"
  tar -C "$work/root" --numeric-owner -czf "$fr_tarball.part" .
  mv "$fr_tarball.part" "$fr_tarball"
  rm -rf --one-file-system "$work"
  work=""
  rootdir=""
  echo "$fr_name: cached the root in $fr_tarball ($(fresh_root_elapsed))"
}

fresh_root_unpack() {
  fresh_root_make_tarball
  work=$(cd "$(mktemp -d /var/tmp/m4-fresh-check.XXXXXX)" && pwd -P)
  rootdir=$work/root
  mkdir "$rootdir"
  tar -C "$rootdir" --numeric-owner -xpzf "$fr_tarball"
  {
    echo "deb $fr_mirror bookworm main"
    echo "deb $fr_mirror bookworm-updates main"
    if [ -n "$fr_security" ]; then echo "deb $fr_security bookworm-security main"; fi
  } >"$rootdir/etc/apt/sources.list"
  # A minimal root has no hosts file; MariaDB's install script needs localhost.
  cp /etc/hosts "$rootdir/etc/hosts"
  rm -f "$rootdir/etc/resolv.conf"
  cp -L /etc/resolv.conf "$rootdir/etc/resolv.conf"
}

fresh_root_mount() {
  mount -t proc proc "$rootdir/proc"
  mount -t sysfs sysfs "$rootdir/sys"
  mount --bind /dev "$rootdir/dev"
  mount --bind /dev/pts "$rootdir/dev/pts"
  mount -t tmpfs -o mode=1777,nosuid,nodev shm "$rootdir/dev/shm"
}

fresh_root_run() {
  local child status=0
  env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    LANG=C.UTF-8 TERM=dumb CI=true \
    chroot "$rootdir" /bin/bash -c "$1" </dev/null &
  child=$!
  wait "$child" || status=$?
  return $status
}
