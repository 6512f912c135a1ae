# A kfr file's centre as --view arguments with another radius (kfr stores -Im), for the
# bench scripts that source this file.
kfr_view() {
  local re im
  re=$(grep -a '^Re: ' "$1" | tail -n 1 | cut -c5- | tr -d '\r')
  im=$(grep -a '^Im: ' "$1" | tail -n 1 | cut -c5- | tr -d '\r')
  case "$im" in -*) im=${im#-} ;; *) im="-$im" ;; esac
  echo "--view $re $im $2"
}
