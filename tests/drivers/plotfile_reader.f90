! Reads a plot file as unformatted sequential records of 200 single-precision
! reals. For each record it writes "record N"; then it writes the values of
! all records as one stream of triples, one triple per line, and a last line
! with the one or two values left over.
program plotfile_reader
  implicit none
  real(kind=4) :: values(200)
  real(kind=4), allocatable :: stream(:), grown(:)
  integer :: unit_no, ios, n, k, count
  character(len=1024) :: path
  call get_command_argument(1, path)
  open(newunit=unit_no, file=trim(path), form='unformatted', access='sequential', status='old', iostat=ios)
  if (ios /= 0) then
    write(*, '(a)') 'cannot open'
    stop 1
  end if
  allocate(stream(0))
  n = 0
  do
    read(unit_no, iostat=ios) values
    if (ios /= 0) exit
    n = n + 1
    write(*, '(a, i0)') 'record ', n
    count = size(stream)
    allocate(grown(count + 200))
    grown(1:count) = stream
    grown(count + 1:count + 200) = values
    call move_alloc(grown, stream)
  end do
  if (ios > 0) then
    write(*, '(a)') 'bad record'
    stop 2
  end if
  close(unit_no)
  count = size(stream)
  do k = 1, count - 2, 3
    write(*, '(3(1x, f0.4))') stream(k), stream(k + 1), stream(k + 2)
  end do
  if (mod(count, 3) /= 0) write(*, '(3(1x, f0.4))') stream(count - mod(count, 3) + 1:count)
end program plotfile_reader
