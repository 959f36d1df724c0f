! Reads a graphics command file as unformatted sequential records of 280
! 32-bit integers and writes, for each record, a line "record N" and then
! its words, one per line.
program cmdfile_reader
  implicit none
  integer(kind=4) :: words(280)
  integer :: unit_no, ios, n, k
  character(len=1024) :: path
  call get_command_argument(1, path)
  open(newunit=unit_no, file=trim(path), form='unformatted', access='sequential', status='old', iostat=ios)
  if (ios /= 0) then
    write(*, '(a)') 'cannot open'
    stop 1
  end if
  n = 0
  do
    read(unit_no, iostat=ios) words
    if (ios /= 0) exit
    n = n + 1
    write(*, '(a, i0)') 'record ', n
    do k = 1, 280
      write(*, '(i0)') words(k)
    end do
  end do
  if (ios > 0) then
    write(*, '(a)') 'bad record'
    stop 2
  end if
  close(unit_no)
end program cmdfile_reader
